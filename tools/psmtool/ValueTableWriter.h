// Writes columns of values as text: delimited rows (one column per channel,
// a header row of names, NaN and values past a column's end as empty
// fields) or one JSON document with the values of each column. Values are
// read in blocks, so memory stays bounded whatever the length. Numbers are
// the shortest texts that read back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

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

class ValueTableWriter {
 public:
  static constexpr uint64_t kBlockRows = 1 << 16;

  ValueTableWriter(IColumnSource& source, ProgressBar* progress = nullptr)
      : source_(source), progress_(progress) {}

  // CSV (RFC 4180 quoting of names) or TSV (Tabs and line ends in names
  // become spaces).
  void WriteDelimited(std::ostream& out, TextFormat format, RowRange range);

  // {"file":..,"group":..,"first":..,"channels":[{"name":..,"unit":..,
  //  "values":[..]}]}, NaN and infinities as null.
  void WriteJson(std::ostream& out, const JsonHeader& header, RowRange range);

  // Values that the range covers, over all columns: for a progress bar.
  static uint64_t ValuesIn(const IColumnSource& source, RowRange range);

 private:
  IColumnSource& source_;
  ProgressBar* progress_;
};

}  // namespace psmtool
