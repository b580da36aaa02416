// psmtool import: a new measurement file from CSV files (one group each),
// written through the plug-in.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tools/psmtool/Commands.h"
#include "tools/psmtool/CsvImport.h"
#include "tools/psmtool/CsvReader.h"
#include "tools/psmtool/DateText.h"
#include "tools/psmtool/ExportMetadata.h"
#include "tools/psmtool/Interruption.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/OutputFile.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"

namespace psmtool {

namespace {

namespace fs = std::filesystem;

// Text that parses but is infinite or NaN is refused too, so neither the start nor the step of an
// X axis can become such a value.
double NumberOption(const char* name, const std::string& text) {
  const auto value = ParseNumber(text);
  if (!value || !std::isfinite(*value))
    throw SelectionError(std::string(name) + " takes a finite number, not \"" + text + "\"");
  return *value;
}

// A tab may be given as the character itself, as the word, or as a backslash followed by t,
// because a real tab is awkward to type in a shell. RunImport also calls this just for its
// exception.
char DelimiterOption(const std::string& text) {
  if (text == "," || text == "comma") return ',';
  if (text == ";" || text == "semicolon") return ';';
  if (text == "\t" || text == "tab" || text == "\\t") return '\t';
  throw SelectionError("--delimiter is \",\", \";\" or tab, not \"" + text + "\"");
}

std::string DelimiterName(char c) {
  return c == '\t' ? "Tab" : std::string("\"") + c + "\"";
}

// Empty fields are kept: "NA,,x" gives "NA", "" and "x", and a trailing comma adds a last empty
// entry. An empty text gives one empty entry, not an empty list, so ReadGroup tests for that
// before calling.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Without a further comma the length passed is npos, which takes the rest of the text.
    out.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The sample is read through a stream of its own, so the caller's stream keeps its position. A
// file shorter than 64 KiB gives what it has, and one that cannot be opened gives an empty string.
std::string Head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// One CSV file as one group.
psm::host::GroupSpec ReadGroup(ToolContext& context, const ImportOptions& options,
                               const std::string& input, psm::host::MeasurementSpec& measurement,
                               std::vector<std::string>& warnings, bool first) {
  std::ifstream in(input, std::ios::binary);
  if (!in) throw ToolError(kExitFailed, input + ": " + std::strerror(errno));

  CsvImportOptions csv;
  // csv.metadata will point into this object, so it has to live until ReadCsvMeasurement has
  // returned.
  std::optional<TableMetadata> meta;
  const std::string metaPath = MetadataPath(input);
  if (!options.noMetadata && fs::exists(metaPath)) {
    std::ifstream m(metaPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>());
    // Metadata is a help, not a condition: if it cannot be understood, the reason is reported,
    // meta stays empty and the import goes on with the options and the CSV text alone.
    try {
      meta = ReadExportMetadata(text);
      context.Report(input + ": names, units and X axes from " + metaPath +
                     " (--no-metadata leaves it aside)");
    } catch (const std::exception& e) {
      context.Report(metaPath + ": left aside: " + e.what());
    }
  }
  csv.metadata = meta ? &*meta : nullptr;
  // The group option counts only for a single input, since several files would otherwise all get
  // the same group name. Without it, the name is left empty when there is metadata, or else comes
  // from the file: "data/run1.csv" gives "run1".
  csv.groupName = !options.group.empty() && options.inputs.size() == 1 ? options.group
                  : meta                                               ? ""
                         : fs::path(input).stem().string();
  for (const auto& u : options.units) csv.units.push_back(ParseUnitOption(u));
  csv.x0 = options.x0.empty() ? 0 : NumberOption("--x0", options.x0);
  csv.deltaX = options.dx.empty() ? 1 : NumberOption("--dx", options.dx);
  csv.xName = options.xName.empty() ? "Time" : options.xName;
  csv.xUnit = options.xUnit;
  // Taking the first character is enough, because RunImport has already refused everything but "."
  // and ",".
  csv.decimal = options.decimal.empty() ? '.' : options.decimal[0];
  if (!options.naValues.empty()) csv.naValues = SplitList(options.naValues);
  csv.unitsRow = options.unitsRow;
  csv.xColumn = options.xColumn;
  if (!options.delimiter.empty()) {
    csv.delimiter = DelimiterOption(options.delimiter);
  } else {
    // A guessed separator is reported only where it could surprise: when it is not a comma, or
    // when the comma is also the decimal sign.
    csv.delimiter = SniffDelimiter(Head(input));
    if (csv.delimiter != ',' || csv.decimal == ',')
      context.Report(input + ": fields separated by " + DelimiterName(csv.delimiter) +
                     " (found in its first lines; --delimiter chooses)");
  }
  // With one character in both roles, "1,5" could be one number or two fields, so the import stops
  // instead of choosing.
  if (csv.decimal == csv.delimiter)
    throw SelectionError("--decimal and the field separator are both " +
                         DelimiterName(csv.delimiter) + "; give --delimiter");

  std::error_code ec;
  // The size serves only the progress bar. If it cannot be found, ec is set and the bar gets a
  // total of 0, but the import still runs.
  const uint64_t bytes = fs::file_size(input, ec);
  uint64_t records = 0;
  try {
    // A first pass counts the records, so that the values are reserved
    // once instead of growing (which may hold twice their size).
    records = CountRecords(in, csv.delimiter);
  } catch (const CsvError& e) {
    throw ToolError(kExitFailed, input + ": " + e.what());
  }
  // The counting pass has read to the end of the stream, and seekg does nothing while the fail bit
  // is set. The state is therefore cleared before going back for the second pass.
  in.clear();
  in.seekg(0);

  // The bar counts bytes, while ProgressWanted is given a number of values elsewhere; a tenth of
  // the size serves as the estimate here.
  ProgressBar progress(context.Err(), "reading " + input, ec ? 0 : bytes,
                       context.ProgressWanted(ec ? 0 : bytes / 10), "bytes");
  uint64_t shown = 0;
  CsvImportReport report;
  psm::host::MeasurementSpec read;
  try {
    read = ReadCsvMeasurement(
        in, csv,
        [&](uint64_t offset) {
          // The reader reports its absolute offset but the bar takes increments: offsets 1000 and
          // then 1500 advance it by 1000 and 500.
          progress.Advance(offset - shown);
          shown = offset;
        },
        &report, records);
  } catch (const CsvError& e) {
    progress.Finish();
    throw ToolError(kExitFailed, input + ": " + e.what());
  }
  // The end of the file also ends the reading loop, so only the bad bit tells a failed read from a
  // complete one.
  if (in.bad()) throw ToolError(kExitFailed, input + ": reading failed");
  for (const auto& w : report.warnings) warnings.push_back(input + ": " + w);
  // A measurement has one description, author and date, so the first input alone supplies them.
  // The start time found in the CSV is used only if no valid date was read, and RunImport lets the
  // date option replace either.
  if (first) {
    measurement.description = read.description;
    measurement.author = read.author;
    measurement.dateTime = read.dateTime;
    if (report.start && !measurement.dateTime.valid) measurement.dateTime = *report.start;
  }
  return std::move(read.groups.at(0));
}

}  // namespace

// Everything is read into one MeasurementSpec before the output is touched, so a bad option or
// input leaves the target as it was. At least one input is needed, because the summary looks at
// the first group.
int RunImport(ToolContext& context, const ImportOptions& options) {
  std::optional<psm::host::DateTime> date;
  if (!options.date.empty()) {
    date = ParseDateTime(options.date);
    if (!date) {
      throw SelectionError("--date takes YYYY-MM-DD[ hh:mm[:ss[.fff]]], not \"" + options.date +
                           "\"");
    }
  }
  // The options are checked before any file is read.
  for (const auto& u : options.units) ParseUnitOption(u);
  // The results of these calls are dropped: they are made for the exception they throw on bad
  // text. ReadGroup parses the same texts again for each file.
  if (!options.x0.empty()) NumberOption("--x0", options.x0);
  if (!options.dx.empty() && !(NumberOption("--dx", options.dx) > 0))
    throw SelectionError("--dx takes a step above 0, not \"" + options.dx + "\"");
  if (!options.delimiter.empty()) DelimiterOption(options.delimiter);
  if (!options.decimal.empty() && options.decimal != "." && options.decimal != ",")
    throw SelectionError("--decimal is \".\" or \",\", not \"" + options.decimal + "\"");

  psm::host::MeasurementSpec measurement;
  std::vector<std::string> warnings;
  for (size_t i = 0; i < options.inputs.size(); ++i)
    measurement.groups.push_back(
        ReadGroup(context, options, options.inputs[i], measurement, warnings, i == 0));
  if (date) measurement.dateTime = *date;
  // All warnings are printed before strict mode refuses, so that one run shows every reason. They
  // lose the "warning: " prefix there because they are then errors.
  for (const auto& w : warnings) context.Report((options.strict ? "" : "warning: ") + w);
  if (options.strict && !warnings.empty())
    throw ToolError(kExitFailed, "nothing written: --strict refuses what the file cannot hold");

  uint64_t values = 0, channels = 0;
  for (const auto& g : measurement.groups)
    for (const auto& c : g.channels) values += c.values.size(), ++channels;
  // What the summary says, taken before the values go to the plug-in.
  const size_t groupCount = measurement.groups.size();
  // The name is copied because the measurement is moved into Create below. The reference to the
  // channels is used only before that move.
  const std::string firstName = measurement.groups[0].name;
  const auto& firstChannels = measurement.groups[0].channels;
  const size_t firstValues = firstChannels.empty() ? 0 : firstChannels[0].values.size();
  psm::host::CreateOptions create;
  create.commaDelimiter = options.comma;
  // Channels with more values than samples come from a file whose blocks of
  // samples repeat without headings; only such a file keeps them.
  for (const auto& g : measurement.groups)
    for (const auto& c : g.channels)
      if (c.samples > 0 && c.values.size() > static_cast<uint64_t>(c.samples))
        create.multiHeadings = false;
  // Standard output, a device or a pipe gets a file written in the
  // temporary folder first: the plug-in puts a file in place of its target.
  const bool toStandardOutput = options.out == "-";
  const bool copied = toStandardOutput || WriteInPlace(options.out);
  // The process number in the name keeps imports that run at the same time from writing to the
  // same temporary file.
  const std::string path =
      copied ? (fs::temp_directory_path() / ("psmtool-" + std::to_string(::getpid()) + ".psm"))
                   .string()
             : options.out;
  {
    // The plug-in writes in one call: the bar says what happens, not how far.
    ProgressBar progress(context.Err(), "writing " + options.out, 1,
                         context.ProgressWanted(values));
    // This has to come before Create: it notes which partial files exist already, and only those
    // that appear later are removed on a signal.
    Interruption::RemovePartialsOf(path);
    // Only the temporary copy is registered whole. When writing directly, the target may be an
    // older file that must survive an interruption.
    if (copied) Interruption::RemoveOnSignal(path);
    try {
      // The values are given up as the plug-in takes them: not held twice.
      context.Client().Create(path, std::move(measurement), create);
    } catch (const psm::host::Error& e) {
      Interruption::ForgetPartialsOf(path);
      progress.Finish();
      throw ToolError(kExitFailed, ToolContext::WriteMessage(options.out, e));
    }
    Interruption::ForgetPartialsOf(path);
    progress.Advance(1);
  }
  if (toStandardOutput) {
    {
      // The inner block closes the stream before the temporary file is removed.
      std::ifstream in(path, std::ios::binary);
      context.Out() << in.rdbuf();
    }
    std::remove(path.c_str());
    Interruption::Forget(path);
    // No summary follows here, since it would be mixed into the bytes of the file on standard
    // output.
    return kExitOk;
  }
  if (copied) {
    Interruption::Forget(path);
    PutInPlace(path, options.out);
  }
  context.Out() << options.out << ": ";
  if (groupCount == 1)
    context.Out() << channels << (channels == 1 ? " channel" : " channels") << " of " << firstValues
                  << (firstValues == 1 ? " value" : " values") << " in group \"" << firstName
                  << "\"\n";
  else
    context.Out() << groupCount << " groups, " << channels << " channels, " << values
                  << " values\n";
  return kExitOk;
}

}  // namespace psmtool
