#include "tools/psmtool/CsvImport.h"

#include <limits>

#include "tools/psmtool/CsvReader.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/Selection.h"

namespace psmtool {

std::pair<std::string, std::string> ParseUnitOption(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0)
    throw SelectionError("a unit is given as CHANNEL=UNIT, not \"" + std::string(text) + "\"");
  return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

psm::host::MeasurementSpec ReadCsvMeasurement(std::istream& in, const CsvImportOptions& options,
                                              const std::function<void(uint64_t)>& progress) {
  CsvReader reader(in);
  std::vector<std::string> fields;
  // The header: the first record that is not an empty line.
  bool header = false;
  while ((header = reader.Next(fields)) && fields.empty()) {
  }
  if (!header) throw CsvError(reader.RecordLine() + 1, "no header row naming the channels");

  psm::host::GroupSpec group;
  group.name = options.groupName;
  psm::host::GroupInfo names;  // for picking channels by name or position
  for (size_t i = 0; i < fields.size(); ++i) {
    psm::host::ChannelSpec channel;
    channel.name = fields[i].empty() ? "Channel_" + std::to_string(i + 1) : fields[i];
    channel.x0 = options.x0;
    channel.deltaX = options.deltaX;
    channel.xName = options.xName;
    channel.xUnit = options.xUnit;
    names.channels.push_back({});
    names.channels.back().name = channel.name;
    group.channels.push_back(std::move(channel));
  }
  names.name = group.name;
  for (const auto& [which, unit] : options.units) {
    try {
      for (size_t i : SelectChannels(names, {which})) group.channels[i].unit = unit;
    } catch (const SelectionError& e) {
      throw SelectionError("--unit " + which + "=" + unit + ": " + e.what());
    }
  }

  const size_t columns = group.channels.size();
  uint64_t records = 0;
  while (reader.Next(fields)) {
    if (fields.empty()) continue;
    if (fields.size() != columns)
      throw CsvError(reader.RecordLine(),
                     std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                         " where the header row has " + std::to_string(columns));
    for (size_t i = 0; i < columns; ++i) {
      double value = std::numeric_limits<double>::quiet_NaN();
      if (fields[i].find_first_not_of(" \t") != std::string::npos) {
        const auto number = ParseNumber(fields[i]);
        if (!number)
          throw CsvError(reader.RecordLine(), "field " + std::to_string(i + 1) + " (\"" +
                                                  fields[i] + "\") is not a number");
        value = *number;
      }
      group.channels[i].values.push_back(value);
    }
    if (++records % 4096 == 0 && progress) progress(reader.Offset());
  }
  if (progress) progress(reader.Offset());
  // Channels without values would make a file without a segment, which no
  // reader takes.
  if (records == 0) throw CsvError(reader.RecordLine() + 1, "no values after the header row");

  psm::host::MeasurementSpec measurement;
  measurement.groups.push_back(std::move(group));
  return measurement;
}

}  // namespace psmtool
