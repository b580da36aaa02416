// psmtool export: one CSV file per group.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/psmtool/Commands.h"
#include "tools/psmtool/ExportPaths.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/ValueTableWriter.h"

namespace psmtool {

int RunExport(ToolContext& context, const ExportOptions& options) {
  std::unique_ptr<psm::host::Measurement> m;
  try {
    m = context.Open(options.file);
  } catch (const psm::host::Error& e) {
    throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
  }
  const auto& groups = m->Groups();
  std::vector<std::string> names;
  uint64_t total = 0;
  for (const auto& g : groups) {
    names.push_back(g.name);
    for (const auto& c : g.channels) total += c.valueCount;
  }
  const ExportTargets targets = ExportPaths(options.out, names);
  if (!targets.folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(targets.folder, ec);
    if (ec) throw ToolError(kExitFailed, targets.folder + ": " + ec.message());
  }

  ProgressBar progress(context.Err(), "exporting", total, context.ProgressWanted(total));
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string& path = targets.files[g];
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw ToolError(kExitFailed, path + ": " + std::strerror(errno));
    MeasurementColumns columns(*m, g, SelectChannels(groups[g], {}));
    try {
      ValueTableWriter(columns, &progress).WriteDelimited(file, TextFormat::kCsv, {});
    } catch (const psm::host::Error& e) {
      throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
    }
    file.close();
    if (!file) throw ToolError(kExitFailed, path + ": writing failed");
  }
  progress.Finish();
  for (const auto& path : targets.files) context.Out() << path << '\n';
  return kExitOk;
}

}  // namespace psmtool
