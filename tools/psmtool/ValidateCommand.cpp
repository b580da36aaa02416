// psmtool validate: whether the plug-in opens a file and reads every value
// of it, and what in it deserves a warning: a segment with fewer values than
// its Samples, a last line without a line end, fields that are not numbers
// (read as NaN), channels of one group with the same name.
#include <algorithm>
#include <map>

#include "tools/psmtool/ChannelByChannel.h"
#include "tools/psmtool/Commands.h"
#include "tools/psmtool/FileJobs.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/TextCheck.h"

namespace psmtool {

namespace {

// Drops the values: for validation it is enough that reading them succeeds.
class Discard : public IValueSink {
 public:
  void Put(const double*, size_t) override {}
};

// Only 1 takes the singular, so zero reads "0 values".
std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Quoted(const std::string& text) {
  std::string q = "\"";
  q += text;
  q += '"';
  return q;
}

// Three stages: open the file, read every value, then look for warnings. A failure in the first
// two ends the check with a "refused" line; warnings are gathered first and printed together,
// followed by one summary line. Results, refusals included, go to the output stream, and only the
// progress bar uses the error stream.
int ValidateFile(ToolContext& context, const std::string& path, bool strict) {
  std::ostream& out = context.Out();
  std::unique_ptr<psm::host::Measurement> m;
  try {
    m = context.Open(path);
  } catch (const ToolError& e) {
    std::string why = e.what();
    // The message may start with the path, which the line below prints itself; any other text
    // stays whole.
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    out << path << ": refused: " << why << '\n';
    return kExitFailed;
  }
  const auto& groups = m->Groups();
  // `total` scales the progress bar and appears again in the summary.
  uint64_t total = 0, channels = 0;
  for (const auto& g : groups)
    for (const auto& c : g.channels) total += c.valueCount, ++channels;
  try {
    ProgressBar progress(context.Err(), "reading " + path, total, context.ProgressWanted(total));
    Discard discard;
    ChannelByChannel reader(context, path, *m);
    for (size_t g = 0; g < groups.size(); ++g)
      for (size_t c = 0; c < groups[g].channels.size(); ++c)
        reader.ReadAll(g, c, discard, &progress);
  } catch (const psm::host::Error& e) {
    out << path << ": refused: reading the values failed (" << e.what() << ")\n";
    return kExitFailed;
  }

  // The values have been read by now, so a failing text check is only a warning. `text` then stays
  // empty, and the warnings drawn from it fall away.
  std::vector<std::string> warnings;
  TextCheckResult text;
  try {
    text = CheckText(path);
  } catch (const std::exception& e) {
    warnings.push_back(std::string("the text could not be checked: ") + e.what());
  }
  // Groups and text segments are matched by position. A segment beyond the last group is named by
  // its number from 1, so index 2 without a group is "segment 3".
  const auto groupName = [&](size_t s) {
    return s < groups.size() ? "group " + Quoted(groups[s].name)
                             : "segment " + std::to_string(s + 1);
  };
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto& group = groups[g];
    // 0 stands for an unknown line and leaves "at line" out of the message.
    const uint64_t lastLine = g < text.segments.size() ? text.segments[g].lastLine : 0;
    std::map<std::string, int> names;
    for (const auto& c : group.channels) {
      ++names[c.name];
      // A negative sample count is raised to 0 before the cast; -1 would otherwise become the
      // largest uint64_t and make every such channel look cut short.
      if (c.hasWaveform && c.valueCount < static_cast<uint64_t>(std::max(c.samples, 0)))
        warnings.push_back(groupName(g) + ", channel " + Quoted(c.name) + ": " +
                           Plural(c.valueCount, "value", "values") + " of " +
                           std::to_string(c.samples) + " samples; the segment is cut short" +
                           (lastLine ? " at line " + std::to_string(lastLine) : std::string()));
    }
    // One warning per name, not per channel, in the sorted order of the map: three channels named
    // U give a single "3 channels named".
    for (const auto& [name, count] : names)
      if (count > 1)
        warnings.push_back(groupName(g) + ": " + std::to_string(count) + " channels named " +
                           Quoted(name));
  }
  for (size_t s = 0; s < text.segments.size(); ++s)
    for (const auto& n : text.segments[s].notNumbers) {
      std::string lines;
      for (size_t i = 0; i < n.lines.size(); ++i)
        lines += (i ? ", " : "") + std::to_string(n.lines[i]);
      warnings.push_back(
          groupName(s) + ", channel " + Quoted(n.column) + ": " +
          Plural(n.count, "field is not a number and reads", "fields are not numbers and read") +
          " as NaN, first at line" + (n.lines.size() > 1 ? "s " : " ") + lines + " (" +
          Quoted(n.firstText) + ")");
    }
  if (text.lastLineWithoutEnd)
    warnings.push_back("line " + std::to_string(text.lines) +
                       " has no line end: the file may be cut there");

  // Each line carries the path, so the results of several files can be told apart.
  for (const auto& w : warnings) out << path << ": warning: " << w << '\n';
  const std::string counts = Plural(groups.size(), "group", "groups") + ", " +
                             Plural(channels, "channel", "channels") + ", " +
                             Plural(total, "value", "values");
  if (warnings.empty()) {
    out << path << ": OK: " << counts << '\n';
    return kExitOk;
  }
  out << path << ": " << Plural(warnings.size(), "warning", "warnings")
      << (strict ? ", refused with --strict: " : ": ") << counts << '\n';
  // `strict` changes the wording and the status, not which warnings are found.
  return strict ? kExitFailed : kExitWarnings;
}

}  // namespace

int RunValidate(ToolContext& context, const ValidateOptions& options) {
  // Each file is validated with the context handed to its job, so output goes to that context's
  // streams and not directly to those of `context`.
  return RunFileJobs(context, options.files, options.jobs,
                     [&](ToolContext& job, const std::string& file) {
                       return ValidateFile(job, file, options.strict);
                     });
}

}  // namespace psmtool
