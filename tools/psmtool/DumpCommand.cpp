// psmtool dump: values of one group to standard output, one column per
// channel.
#include "tools/psmtool/Commands.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/ValueTableWriter.h"

namespace psmtool {

int RunDump(ToolContext& context, const DumpOptions& options) {
  const TextFormat format = options.format == "csv"    ? TextFormat::kCsv
                            : options.format == "json" ? TextFormat::kJson
                                                       : TextFormat::kTsv;
  RowRange range;
  if (!options.range.empty()) {
    const ValueRange r = ParseRange(options.range);
    range.first = r.first;
    range.count = r.count;
  }
  std::unique_ptr<psm::host::Measurement> m;
  try {
    m = context.Open(options.file);
  } catch (const psm::host::Error& e) {
    throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
  }
  const auto& groups = m->Groups();
  if (groups.empty()) throw ToolError(kExitFailed, options.file + ": the file has no groups");
  const size_t group = options.group.empty() ? 0 : SelectGroup(groups, options.group);
  MeasurementColumns columns(*m, group, SelectChannels(groups[group], options.channels));
  const uint64_t rows = LongestColumn(columns);
  if (range.first > rows)
    throw SelectionError("the range starts after the last value (" + std::to_string(rows) +
                         " values)");

  const uint64_t total = ValueTableWriter::ValuesIn(columns, range);
  ProgressBar progress(context.Err(), "reading", total, context.ProgressWanted(total));
  ValueTableWriter writer(columns, &progress);
  try {
    if (format == TextFormat::kJson)
      writer.WriteJson(context.Out(), {options.file, groups[group].name}, range);
    else
      writer.WriteDelimited(context.Out(), format, range);
  } catch (const psm::host::Error& e) {
    progress.Finish();
    context.Out().flush();
    throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
  }
  return kExitOk;
}

}  // namespace psmtool
