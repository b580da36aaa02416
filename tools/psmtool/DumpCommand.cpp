// psmtool dump: values of one group to standard output (or a file), a time
// column before the channels of each X axis.
#include "tools/psmtool/Commands.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/OutputFile.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/ValueTableWriter.h"

namespace psmtool {

// Shared by dump and export, so both accept the same words for --time and refuse others with the
// same message.
TableOptions TableOptionsOf(const std::string& time, bool align, bool unitsRow) {
  TableOptions table;
  const auto mode = ParseTimeMode(time);
  if (!mode) throw SelectionError("--time is relative, absolute or none, not \"" + time + "\"");
  table.time = *mode;
  table.align = align;
  table.unitsRow = unitsRow;
  return table;
}

// The time mode and the range are worked out before the file is opened, so a bad --time fails
// without any reading. The values then go from the columns through the table writer into the
// output, which is committed only after the last one.
int RunDump(ToolContext& context, const DumpOptions& options) {
  // Any format other than csv and json ends up as TSV here.
  const TextFormat format = options.format == "csv"    ? TextFormat::kCsv
                            : options.format == "json" ? TextFormat::kJson
                                                       : TextFormat::kTsv;
  const TableOptions table = TableOptionsOf(options.time, options.align, false);
  RowRange range;
  if (!options.range.empty()) {
    const ValueRange r = ParseRange(options.range);
    range.first = r.first;
    range.count = r.count;
  }
  auto m = context.Open(options.file);
  const auto& groups = m->Groups();
  if (groups.empty()) throw ToolError(kExitFailed, options.file + ": the file has no groups");
  // Without a group name the first group is taken; the check above makes sure there is one.
  const size_t group = options.group.empty() ? 0 : SelectGroup(groups, options.group);
  MeasurementColumns columns(*m, group, SelectChannels(groups[group], options.channels, &groups));
  const uint64_t rows = LongestColumn(columns);
  // A start equal to the longest column passes and selects nothing: with 100 values, 100 is
  // accepted and 101 refused.
  if (range.first > rows)
    throw SelectionError("the range starts after the last value (" + std::to_string(rows) +
                         " values)");

  const uint64_t total = ValueTableWriter::ValuesIn(columns, range);
  ProgressBar progress(context.Err(), "reading " + options.file, total,
                       context.ProgressWanted(total));
  ValueTableWriter writer(columns, &progress, table);
  // The dump goes on after this report. Delimited rows without time columns give the reader no way
  // to see that the axes differ.
  if (format != TextFormat::kJson && table.time == TimeMode::kNone && writer.AxesDiffer())
    context.Report(options.file +
                   ": the channels lie on different X axes, so values side by side in a row "
                   "are not at the same X; leave out --time none or give --align");
  OutputFile out(options.out, context.Out());
  try {
    if (format == TextFormat::kJson)
      writer.WriteJson(out.Stream(), {options.file, groups[group].name}, range);
    else
      writer.WriteDelimited(out.Stream(), format, range);
  } catch (const psm::host::Error& e) {
    // The progress bar is ended before the error is thrown, and the rows written so far are
    // flushed. Commit is not reached.
    progress.Finish();
    out.Stream().flush();
    throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
  }
  progress.Finish();
  out.Commit();
  return kExitOk;
}

}  // namespace psmtool
