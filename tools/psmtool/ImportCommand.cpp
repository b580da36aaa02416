// psmtool import: a new measurement file from a CSV file, written through
// the plug-in.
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
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"

namespace psmtool {

namespace {

double NumberOption(const char* name, const std::string& text) {
  const auto value = ParseNumber(text);
  if (!value || !std::isfinite(*value))
    throw SelectionError(std::string(name) + " takes a finite number, not \"" + text + "\"");
  return *value;
}

}  // namespace

int RunImport(ToolContext& context, const ImportOptions& options) {
  CsvImportOptions csv;
  csv.groupName =
      options.group.empty() ? std::filesystem::path(options.input).stem().string() : options.group;
  for (const auto& u : options.units) csv.units.push_back(ParseUnitOption(u));
  csv.x0 = NumberOption("--x0", options.x0);
  csv.deltaX = NumberOption("--dx", options.dx);
  csv.xName = options.xName;
  csv.xUnit = options.xUnit;
  std::optional<psm::host::DateTime> date;
  if (!options.date.empty()) {
    date = ParseDateTime(options.date);
    if (!date) {
      throw SelectionError("--date takes YYYY-MM-DD[ hh:mm[:ss[.fff]]], not \"" + options.date +
                           "\"");
    }
  }

  std::ifstream in(options.input, std::ios::binary);
  if (!in) throw ToolError(kExitFailed, options.input + ": " + std::strerror(errno));
  std::error_code ec;
  const uint64_t bytes = std::filesystem::file_size(options.input, ec);
  // A value takes some ten bytes of CSV text.
  const uint64_t estimate = ec ? 0 : bytes / 10;

  psm::host::MeasurementSpec measurement;
  {
    ProgressBar progress(context.Err(), "reading " + options.input, ec ? 0 : bytes,
                         context.ProgressWanted(estimate));
    uint64_t shown = 0;
    try {
      measurement = ReadCsvMeasurement(in, csv, [&](uint64_t offset) {
        progress.Advance(offset - shown);
        shown = offset;
      });
    } catch (const CsvError& e) {
      progress.Finish();
      throw ToolError(kExitFailed, options.input + ": " + e.what());
    }
    if (in.bad()) throw ToolError(kExitFailed, options.input + ": reading failed");
  }

  if (date) measurement.dateTime = *date;
  const auto& channels = measurement.groups.at(0).channels;
  const size_t values = channels.empty() ? 0 : channels[0].values.size();
  psm::host::CreateOptions create;
  create.commaDelimiter = options.comma;
  {
    ProgressBar progress(context.Err(), "writing " + options.out, 1,
                         context.ProgressWanted(values * channels.size()));
    try {
      context.Client().Create(options.out, measurement, create);
    } catch (const psm::host::Error& e) {
      progress.Finish();
      throw ToolError(kExitFailed, ToolContext::FileMessage(options.out, e));
    }
    progress.Advance(1);
  }
  context.Out() << options.out << ": " << channels.size()
                << (channels.size() == 1 ? " channel" : " channels") << " of " << values
                << (values == 1 ? " value" : " values") << " in group \""
                << measurement.groups[0].name << "\"\n";
  return kExitOk;
}

}  // namespace psmtool
