// Writes columns of values as text: delimited rows (a header row of names,
// NaN and values past a column's end as empty fields) or one JSON document
// with the values and the X axis of each column. Delimited rows carry a
// time column before the channels of each X axis (or one common time column
// with --align, rows at every X that some channel has), so that values side
// by side in a row belong together. Values are read in blocks, so memory
// stays bounded whatever the length. Numbers are the shortest texts that
// read back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/psmtool/IColumnSource.h"

namespace psmtool {

class ProgressBar;

enum class TextFormat { kTsv, kCsv, kJson };

struct RowRange {
  uint64_t first = 0;
  std::optional<uint64_t> count;  // none: to the end of the longest column
};

// Rows of the longest column; the end of a range over them.
uint64_t LongestColumn(const IColumnSource& source);

struct JsonHeader {
  std::string file;
  std::string group;
};

struct TableOptions {
  TimeMode time = TimeMode::kNone;
  bool align = false;     // one time column for all, rows at every X of any column
  bool unitsRow = false;  // a second header row with the units
};

// A column of the delimited table: a time column or a channel.
struct TableColumn {
  bool time = false;
  size_t source = 0;  // the channel; for a time column the first channel of its axis
  std::string heading;
  std::string unit;
};

class ValueTableWriter {
 public:
  static constexpr uint64_t kBlockRows = 1 << 16;

  // Throws SelectionError for absolute times of an axis that is not in
  // units of time or has no start time, and for aligning axes of different
  // X units.
  ValueTableWriter(IColumnSource& source, ProgressBar* progress = nullptr,
                   TableOptions options = {});

  // The columns that WriteDelimited writes, in order.
  const std::vector<TableColumn>& Layout() const { return layout_; }
  // Whether the channels lie on more than one X axis.
  bool AxesDiffer() const { return blocks_.size() > 1; }

  // CSV (RFC 4180 quoting of names) or TSV (Tabs and line ends in names
  // become spaces). The range counts rows of values (with --align, rows of
  // the table).
  void WriteDelimited(std::ostream& out, TextFormat format, RowRange range);

  // {"file":..,"group":..,"first":..,"channels":[{"name":..,"unit":..,
  //  "x0":..,"deltaX":..,"xName":..,"xUnit":..,"startTime":..,
  //  "values":[..]}]}, NaN and infinities as null.
  void WriteJson(std::ostream& out, const JsonHeader& header, RowRange range);

  // Values that the range covers, over all columns: for a progress bar.
  static uint64_t ValuesIn(const IColumnSource& source, RowRange range);

 private:
  struct Block {
    XAxis axis;
    std::vector<size_t> columns;
    uint64_t rows = 0;  // of its longest column
  };
  std::string TimeCell(const Block& block, double k) const;
  void WriteHeader(std::ostream& out, TextFormat format);
  void WriteByBlock(std::ostream& out, char separator, bool csv, RowRange range);
  void WriteAligned(std::ostream& out, char separator, bool csv, RowRange range);

  IColumnSource& source_;
  ProgressBar* progress_;
  TableOptions options_;
  std::vector<Block> blocks_;
  std::vector<TableColumn> layout_;
  // --align: the X of value k of column c is offset_[c] + k * step_[c], in
  // the first axis's unit (seconds from the earliest start for absolute
  // times).
  std::vector<double> offset_, step_;
  psm::host::DateTime earliest_;
};

}  // namespace psmtool
