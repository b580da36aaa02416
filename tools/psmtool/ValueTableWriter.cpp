#include "tools/psmtool/ValueTableWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "tools/psmtool/CsvWriter.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/ProgressBar.h"

namespace psmtool {

namespace {

// The rows [first, end) that a range covers.
uint64_t RangeEnd(uint64_t rows, RowRange range) {
  if (range.first >= rows) return range.first;
  if (!range.count) return rows;
  return range.first + std::min(*range.count, rows - range.first);
}

// A JSON string of any bytes: invalid UTF-8 becomes U+FFFD.
std::string JsonString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TsvName(std::string name) {
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return name;
}

}  // namespace

uint64_t LongestColumn(const IColumnSource& source) {
  uint64_t rows = 0;
  for (size_t c = 0; c < source.Columns(); ++c) rows = std::max(rows, source.Count(c));
  return rows;
}

uint64_t ValueTableWriter::ValuesIn(const IColumnSource& source, RowRange range) {
  const uint64_t end = RangeEnd(LongestColumn(source), range);
  uint64_t total = 0;
  for (size_t c = 0; c < source.Columns(); ++c) {
    const uint64_t n = source.Count(c);
    if (range.first < n) total += std::min(n, end) - range.first;
  }
  return total;
}

void ValueTableWriter::WriteDelimited(std::ostream& out, TextFormat format, RowRange range) {
  const char separator = format == TextFormat::kTsv ? '\t' : ',';
  const size_t columns = source_.Columns();
  std::string text;
  std::vector<std::string> fields(columns);
  for (size_t c = 0; c < columns; ++c)
    fields[c] = format == TextFormat::kTsv ? TsvName(source_.Name(c)) : source_.Name(c);
  if (format == TextFormat::kTsv) {
    for (size_t c = 0; c < columns; ++c) text += (c ? "\t" : "") + fields[c];
    text += '\n';
  } else {
    AppendCsvRecord(text, fields, separator);
  }
  out << text;

  const uint64_t end = RangeEnd(LongestColumn(source_), range);
  std::vector<std::vector<double>> block(columns);
  for (uint64_t first = range.first; first < end; first += kBlockRows) {
    const uint64_t rows = std::min(kBlockRows, end - first);
    for (size_t c = 0; c < columns; ++c) {
      block[c].clear();
      if (first < source_.Count(c)) {
        source_.Read(c, first, rows, block[c]);
        if (progress_) progress_->Advance(block[c].size());
      }
    }
    text.clear();
    for (uint64_t r = 0; r < rows; ++r) {
      bool anyText = false;
      for (size_t c = 0; c < columns; ++c) {
        if (c) text += separator;
        if (r < block[c].size() && !std::isnan(block[c][r])) {
          AppendShortest(text, block[c][r]);
          anyText = true;
        }
      }
      // One empty CSV field alone on its line would read as an empty line.
      if (!anyText && columns == 1 && format == TextFormat::kCsv) text += "\"\"";
      text += '\n';
    }
    out << text;
  }
}

void ValueTableWriter::WriteJson(std::ostream& out, const JsonHeader& header, RowRange range) {
  out << "{\"file\":" << JsonString(header.file) << ",\"group\":" << JsonString(header.group)
      << ",\"first\":" << range.first << ",\"channels\":[";
  const uint64_t end = RangeEnd(LongestColumn(source_), range);
  std::vector<double> values;
  std::string text;
  for (size_t c = 0; c < source_.Columns(); ++c) {
    out << (c ? "," : "") << "{\"name\":" << JsonString(source_.Name(c))
        << ",\"unit\":" << JsonString(source_.Unit(c)) << ",\"values\":[";
    const uint64_t last = std::min(end, source_.Count(c));
    bool firstValue = true;
    for (uint64_t first = range.first; first < last; first += kBlockRows) {
      values.clear();
      source_.Read(c, first, std::min(kBlockRows, last - first), values);
      if (progress_) progress_->Advance(values.size());
      text.clear();
      for (double v : values) {
        if (!firstValue) text += ',';
        firstValue = false;
        if (std::isfinite(v))
          AppendShortest(text, v);
        else
          text += "null";
      }
      out << text;
      if (values.empty()) break;
    }
    out << "]}";
  }
  out << "]}\n";
}

}  // namespace psmtool
