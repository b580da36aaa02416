// What a CSV file of `export` cannot say itself, in a JSON file beside it
// (NAME.csv.json): the file's name, description, author and date, the
// group's name, and per column whether it is a time column or a channel,
// with the channel's name, unit, number of values and samples, X0, Delta_X,
// X name, X unit and start time. `import` reads it back, so that export
// then import gives the same measurement.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/Client.h"
#include "tools/psmtool/ValueTableWriter.h"

namespace psmtool {

// The JSON file beside a CSV file.
std::string MetadataPath(const std::string& csvPath);

// The metadata of one group's table as JSON text.
std::string ExportMetadata(const psm::host::RootInfo& root, const psm::host::GroupInfo& group,
                           const std::vector<size_t>& channels,
                           const std::vector<TableColumn>& layout, const TableOptions& options);

struct ColumnMetadata {
  bool time = false;
  std::string heading;
  psm::host::ChannelSpec channel;  // values empty
  uint64_t values = 0;             // number of values of the channel
};

struct TableMetadata {
  psm::host::MeasurementSpec root;  // no groups
  std::string group;
  bool unitsRow = false;
  std::vector<ColumnMetadata> columns;
};

// Reads metadata written by ExportMetadata. Throws std::runtime_error with
// a reason for JSON that is not such metadata.
TableMetadata ReadExportMetadata(const std::string& text);

}  // namespace psmtool
