// A measurement to write, read from CSV text: the header row names the
// channels ("Name [unit]" gives the unit too), an optional second row holds
// the units, each further record holds one value per channel (an empty
// field, or one of the NA texts, is NaN). Empty lines are passed over. A
// column named as the X column gives X0, Delta_X (and, for date and time
// texts, the start time) instead of a channel. Metadata written by export
// beside the file gives the channels their names, units, X axes and number
// of values back, and leaves out the time columns.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Client.h"
#include "tools/psmtool/ExportMetadata.h"

namespace psmtool {

struct CsvImportOptions {
  std::string groupName;
  // Channel (name, or position when no channel has that name) and unit.
  std::vector<std::pair<std::string, std::string>> units;
  double x0 = 0;
  double deltaX = 1;
  std::string xName = "Time";
  std::string xUnit;
  char delimiter = ',';
  char decimal = '.';
  std::vector<std::string> naValues;  // texts read as NaN besides the empty one
  bool unitsRow = false;
  std::string xColumn;                      // empty: none
  const TableMetadata* metadata = nullptr;  // from export, or none
};

// What the file cannot hold as it was given: warned of, or refused with
// --strict.
struct CsvImportReport {
  std::vector<std::string> warnings;
  std::optional<psm::host::DateTime> start;  // from a date and time X column
};

// "CHANNEL=UNIT", split at the first '='. Throws SelectionError without one.
std::pair<std::string, std::string> ParseUnitOption(std::string_view text);

// The field separator of CSV text among ',', ';' and Tab: the one that
// splits the first lines of `head` into the same number of fields, more
// than one; ',' when none does.
char SniffDelimiter(std::string_view head);

// Records after the header (and units row) that are not empty lines: to
// reserve the values before reading them. Throws CsvError.
uint64_t CountRecords(std::istream& in, char delimiter);

// Throws CsvError (with the line) for malformed CSV, a record whose number
// of fields differs from the header's, a field that is not a number, an X
// column that does not step evenly, a header that differs from the
// metadata's, or no record after the header; SelectionError for a unit of
// a channel that the header does not name or an X column it does not have.
// `records`, when known, reserves the values. `progress` is told the bytes
// read so far, now and then.
psm::host::MeasurementSpec ReadCsvMeasurement(
    std::istream& in, const CsvImportOptions& options,
    const std::function<void(uint64_t bytes)>& progress = {}, CsvImportReport* report = nullptr,
    uint64_t records = 0);

// Whether every character of UTF-8 `text` has a place in the code page
// that measurement files are written in (Windows-1252); the text with '?'
// for each character that has none, as the file will hold it.
bool FitsCodePage(std::string_view text);
std::string AsWritten(std::string_view text);

}  // namespace psmtool
