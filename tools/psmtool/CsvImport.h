// A measurement to write, read from CSV text: the header row names the
// channels, each further record holds one value per channel (an empty field
// is NaN). Empty lines are passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Client.h"

namespace psmtool {

struct CsvImportOptions {
  std::string groupName;
  // Channel (name, or position when no channel has that name) and unit.
  std::vector<std::pair<std::string, std::string>> units;
  double x0 = 0;
  double deltaX = 1;
  std::string xName = "Time";
  std::string xUnit;
};

// "CHANNEL=UNIT", split at the first '='. Throws SelectionError without one.
std::pair<std::string, std::string> ParseUnitOption(std::string_view text);

// Throws CsvError (with the line) for malformed CSV, a record whose number
// of fields differs from the header's, a field that is not a number, or no
// record after the header;
// SelectionError for a unit of a channel that the header does not name.
// `progress` is told the bytes read so far, now and then.
psm::host::MeasurementSpec ReadCsvMeasurement(
    std::istream& in, const CsvImportOptions& options,
    const std::function<void(uint64_t bytes)>& progress = {});

}  // namespace psmtool
