// psmtool export: one CSV file per group with a time column and the
// metadata beside it, or one HDF5 file per measurement; several files at
// once, in parallel with -j.
#include <filesystem>
#include <map>
#include <set>

#include "tools/psmtool/Commands.h"
#include "tools/psmtool/ExportMetadata.h"
#include "tools/psmtool/ExportPaths.h"
#include "tools/psmtool/FileJobs.h"
#include "tools/psmtool/Hdf5Export.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/OutputFile.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/ValueTableWriter.h"

namespace psmtool {

namespace {

namespace fs = std::filesystem;

// Only `text` is lowered, so `end` must be given in lower case: "RUN.H5" matches ".h5", but
// nothing with a capital letter matches ".H5".
bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// An empty name stands for the current directory, as from the parent path of a bare file name, and
// needs no work. A folder that already exists is no error.
void MakeFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw ToolError(kExitFailed, folder + ": " + ec.message());
}

// Works through the groups one at a time: the table is written and committed first, then its
// metadata, and only then does the next group begin. The paths are listed once all groups are
// done.
void ExportCsv(ToolContext& context, const std::string& file, const std::string& out,
               const TableOptions& table) {
  auto m = context.Open(file);
  const auto& groups = m->Groups();
  // Standard output can hold one table only, so a file without groups is refused here as well.
  if (out == "-" && groups.size() != 1)
    throw SelectionError("-o - writes one group to standard output; " + file + " has " +
                         std::to_string(groups.size()) + " groups: name a folder or a .csv file");
  std::vector<std::string> names;
  for (const auto& g : groups) names.push_back(g.name);
  // ExportPaths would take "-" for a folder name, so it is bypassed; the empty folder then makes
  // MakeFolder do nothing.
  const ExportTargets targets = out == "-" ? ExportTargets{{}, {"-"}} : ExportPaths(out, names);
  MakeFolder(targets.folder);

  const uint64_t total = TotalValues(*m);
  // One bar runs across all groups, so its total covers the whole measurement and each writer
  // advances the same bar.
  ProgressBar progress(context.Err(), "exporting " + file, total, context.ProgressWanted(total));
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string& path = targets.files[g];
    // The same list goes to the columns and to the metadata, because the layout refers to channels
    // by their position in it.
    const auto channels = SelectChannels(groups[g], {});
    MeasurementColumns columns(*m, g, channels);
    ValueTableWriter writer(columns, &progress, table);
    OutputFile csv(path, context.Out());
    try {
      writer.WriteDelimited(csv.Stream(), TextFormat::kCsv, {});
    } catch (const psm::host::Error& e) {
      throw ToolError(kExitFailed, ToolContext::FileMessage(file, e));
    }
    csv.Commit();
    if (path == "-") continue;
    OutputFile meta(MetadataPath(path), context.Out());
    meta.Stream() << ExportMetadata(m->Root(), groups[g], channels, writer.Layout(), table);
    meta.Commit();
  }
  progress.Finish();
  // With "-" the table itself went to this stream, and a path after it would read as another row.
  if (out != "-")
    for (const auto& path : targets.files) context.Out() << path << '\n';
}

// OUT is either the file itself, when it ends in .h5 or .hdf5, or a folder that gets one file
// named after the measurement.
void ExportHdf5(ToolContext& context, const std::string& file, const std::string& out) {
  if (out == "-") throw SelectionError("--format hdf5 writes a file; name it with -o");
  std::string path = out;
  if (!EndsWith(out, ".h5") && !EndsWith(out, ".hdf5")) {
    MakeFolder(out);
    // With OUT "res" and the file "data/run 1.dat" this gives "res/run_1.h5".
    path = (fs::path(out) / (FileStem(fs::path(file).stem().string(), 0) + ".h5")).string();
  } else {
    MakeFolder(fs::path(out).parent_path().string());
  }
  auto m = context.Open(file);
  const uint64_t total = TotalValues(*m);
  ProgressBar progress(context.Err(), "exporting " + file, total, context.ProgressWanted(total));
  WriteHdf5(*m, path, &progress);
  progress.Finish();
  context.Out() << path << '\n';
}

}  // namespace

// Every output name is settled before the first job starts. Jobs may run in separate processes,
// which could not see the names the others had taken.
int RunExport(ToolContext& context, const ExportOptions& options) {
  const TableOptions table = TableOptionsOf(options.time, options.align, options.unitsRow);
  const bool hdf5 = options.format == "hdf5";
  const bool several = options.files.size() > 1;
  if (several && options.out == "-")
    throw SelectionError("-o - takes one file; for several, name a folder");
  // Several files: a folder (CSV) or a .h5 file (HDF5) each in OUT, named
  // after the file, with a number where two files share a name.
  std::map<std::string, std::string> stems;
  std::set<std::string> used;
  for (const auto& file : options.files) {
    if (stems.count(file)) continue;
    const std::string base = FileStem(fs::path(file).stem().string(), 0);
    std::string stem = base;
    // Each candidate is checked against all names taken, not just counted up: for a/x.dat,
    // b/x_2.dat and c/x.dat the stems are x, x_2 and x_3.
    for (int n = 2; used.count(stem); ++n) stem = base + "_" + std::to_string(n);
    used.insert(stem);
    stems[file] = stem;
  }
  return RunFileJobs(
      context, options.files, options.jobs, [&](ToolContext& job, const std::string& file) {
        const fs::path folder(options.out);
        if (hdf5)
          ExportHdf5(job, file,
                     several ? (folder / (stems.at(file) + ".h5")).string() : options.out);
        else
          ExportCsv(job, file, several ? (folder / stems.at(file)).string() : options.out, table);
        return kExitOk;
      });
}

}  // namespace psmtool
