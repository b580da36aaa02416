/*
 * Writes the columns of a source as delimited text or JSON. The constructor groups columns with
 * the same X axis into blocks, rejects time options that the axes cannot meet, and fixes the order
 * of the output columns. The header follows that order from layout_ while the rows walk blocks_,
 * so the two must agree. Rows are either numbered by value index or, with align, merged by X. JSON
 * passes over blocks and layout and writes one channel after another.
 */
#include "tools/psmtool/ValueTableWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "tools/psmtool/CsvWriter.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"

namespace psmtool {

namespace {

// The rows [first, end) that a range covers.
uint64_t RangeEnd(uint64_t rows, RowRange range) {
  // A start beyond the last row gives an empty range. Otherwise the count is cut to the rows left
  // before adding, so a huge count cannot overflow: 100 rows, first 90, count 50 give 90 + 10 =
  // 100.
  if (range.first >= rows) return range.first;
  if (!range.count) return rows;
  return range.first + std::min(*range.count, rows - range.first);
}

// A JSON string of any bytes: invalid UTF-8 becomes U+FFFD.
std::string JsonString(const std::string& text) {
  // By default dump throws on invalid UTF-8, and one odd name would end the whole export.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// TSV fields are written without quotes, so a tab or line break in a name would shift the columns
// or split the row.
std::string TsvName(std::string name) {
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return name;
}

// The fallback does not matter for absolute times: the constructor has refused axes with other
// units by then.
double Factor(const XAxis& axis) {
  return SecondsPerUnit(axis.unit).value_or(1.0);
}

}  // namespace

uint64_t LongestColumn(const IColumnSource& source) {
  uint64_t rows = 0;
  for (size_t c = 0; c < source.Columns(); ++c) rows = std::max(rows, source.Count(c));
  return rows;
}

// Counts values rather than cells, as shorter columns end early: columns of 10 and 4 values with
// first 2 and count 5 give 5 + 2 = 7.
uint64_t ValueTableWriter::ValuesIn(const IColumnSource& source, RowRange range) {
  const uint64_t end = RangeEnd(LongestColumn(source), range);
  uint64_t total = 0;
  for (size_t c = 0; c < source.Columns(); ++c) {
    const uint64_t n = source.Count(c);
    if (range.first < n) total += std::min(n, end) - range.first;
  }
  return total;
}

ValueTableWriter::ValueTableWriter(IColumnSource& source, ProgressBar* progress,
                                   TableOptions options)
    : source_(source), progress_(progress), options_(options) {
  // Channels of one axis together, axes in the order of their first channel.
  for (size_t c = 0; c < source_.Columns(); ++c) {
    const XAxis axis = source_.Axis(c);
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [&](const Block& b) { return b.axis.SameAs(axis); });
    if (it == blocks_.end()) it = blocks_.insert(blocks_.end(), Block{axis, {}, 0});
    it->columns.push_back(c);
    // The longest column sets how far the block's time cells go.
    it->rows = std::max(it->rows, source_.Count(c));
  }
  // Absolute times need a unit convertible to seconds and a start date. Checking every block here
  // reports a misfit before anything is written.
  const bool absolute = options_.time == TimeMode::kAbsolute;
  for (const auto& b : blocks_) {
    if (!absolute || !b.axis.present) continue;
    const std::string& channel = source_.Name(b.columns[0]);
    if (!SecondsPerUnit(b.axis.unit))
      throw SelectionError("--time absolute: the X unit of \"" + channel + "\" is \"" +
                           b.axis.unit + "\", not a unit of time; use --time relative");
    if (!b.axis.start.valid)
      throw SelectionError("--time absolute: \"" + channel +
                           "\" has no start time and the file no date; use --time relative");
  }
  const bool withTime = options_.time != TimeMode::kNone;
  if (options_.align) {
    const Block* first = nullptr;
    for (const auto& b : blocks_)
      if (b.axis.present) {
        // Starts with the first axis present; with absolute times an earlier start replaces it.
        // Testing `first` before the comparison keeps an unset date out of it.
        if (!first || (absolute && SecondsBetween(b.axis.start, earliest_) > 0))
          earliest_ = b.axis.start;
        if (!first) first = &b;
        // Without absolute times the X numbers are merged as they stand, which makes sense only in
        // one common unit.
        if (!absolute && b.axis.unit != first->axis.unit)
          throw SelectionError("--align: the X units differ (\"" + first->axis.unit + "\" and \"" +
                               b.axis.unit + "\"); use --time absolute or leave out --align");
      }
    // Columns without an axis keep these defaults, so their value k lies at X = k.
    offset_.assign(source_.Columns(), 0);
    step_.assign(source_.Columns(), 1);
    for (const auto& b : blocks_) {
      if (!b.axis.present) continue;
      const double f = absolute ? Factor(b.axis) : 1;
      for (size_t c : b.columns) {
        // With absolute times everything is in seconds after the earliest start: X0 = 5 ms on a
        // channel that starts 2 s later gives 0.005 + 2 = 2.005.
        offset_[c] = b.axis.x0 * f + (absolute ? SecondsBetween(earliest_, b.axis.start) : 0);
        step_[c] = b.axis.deltaX * f;
      }
    }
    // Must be the first entry of the layout, as WriteAligned looks for the time column at index 0.
    if (withTime && first)
      layout_.push_back({true, first->columns[0],
                         absolute ? first->axis.name : AxisHeading(first->axis),
                         absolute ? "ISO 8601" : first->axis.unit});
  }
  std::vector<std::string> timeHeadings;
  for (const auto& b : blocks_) {
    if (withTime && !options_.align && b.axis.present) {
      std::string heading = absolute ? b.axis.name : AxisHeading(b.axis);
      // Several time columns of one name: each says whose it is.
      if (std::find(timeHeadings.begin(), timeHeadings.end(), heading) != timeHeadings.end())
        heading += " (" + source_.Name(b.columns[0]) + ")";
      timeHeadings.push_back(heading);
      layout_.push_back({true, b.columns[0], heading, absolute ? "ISO 8601" : b.axis.unit});
    }
    // Values follow their block's time column, the same order in which WriteByBlock and
    // WriteAligned emit the cells.
    for (size_t c : b.columns) layout_.push_back({false, c, source_.Name(c), source_.Unit(c)});
  }
}

// `k` is the value index from the start of the channel, not from the start of the range shown.
std::string ValueTableWriter::TimeCell(const Block& block, double k) const {
  const double x = block.axis.At(k);
  if (options_.time == TimeMode::kAbsolute)
    return IsoDateTime(block.axis.start, x * Factor(block.axis));
  return RelativeText(x);
}

void ValueTableWriter::WriteHeader(std::ostream& out, TextFormat format) {
  std::string text;
  // Appends one record with a field per output column; `field` picks the text, so headings and
  // units share the same code.
  const auto row = [&](auto field) {
    std::vector<std::string> fields;
    for (const auto& c : layout_) fields.push_back(field(c));
    if (format == TextFormat::kTsv) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) text += '\t';
        text += TsvName(fields[i]);
      }
      text += '\n';
    } else {
      AppendCsvRecord(text, fields, ',');
    }
  };
  row([](const TableColumn& c) { return c.heading; });
  if (options_.unitsRow) row([](const TableColumn& c) { return c.unit; });
  out << text;
}

void ValueTableWriter::WriteDelimited(std::ostream& out, TextFormat format, RowRange range) {
  WriteHeader(out, format);
  const char separator = format == TextFormat::kTsv ? '\t' : ',';
  if (options_.align)
    WriteAligned(out, separator, format == TextFormat::kCsv, range);
  else
    WriteByBlock(out, separator, format == TextFormat::kCsv, range);
}

// Row r holds value r of every column, whatever its X. Each pass reads one piece of every column
// and then puts the rows together, since the source delivers columns and the text needs rows.
void ValueTableWriter::WriteByBlock(std::ostream& out, char separator, bool csv, RowRange range) {
  const size_t columns = source_.Columns();
  const uint64_t end = RangeEnd(LongestColumn(source_), range);
  std::vector<std::vector<double>> block(columns);
  std::string text;
  for (uint64_t first = range.first; first < end; first += kBlockRows) {
    const uint64_t rows = std::min(kBlockRows, end - first);
    for (size_t c = 0; c < columns; ++c) {
      block[c].clear();
      // A column that has ended keeps an empty piece, and the size check below turns its cells
      // into empty fields.
      if (first < source_.Count(c)) {
        source_.Read(c, first, rows, block[c]);
        if (progress_) progress_->Advance(block[c].size());
      }
    }
    text.clear();
    for (uint64_t r = 0; r < rows; ++r) {
      const size_t lineStart = text.size();
      // Counts the fields of this row, time cells included, so that a separator precedes each one
      // but the first, even when fields are empty.
      size_t i = 0;
      for (const auto& b : blocks_) {
        if (options_.time != TimeMode::kNone && b.axis.present) {
          if (i++) text += separator;
          if (first + r < b.rows) text += TimeCell(b, static_cast<double>(first + r));
        }
        for (size_t c : b.columns) {
          if (i++) text += separator;
          // NaN becomes an empty field.
          if (r < block[c].size() && !std::isnan(block[c][r])) AppendShortest(text, block[c][r]);
        }
      }
      // One empty CSV field alone on its line would read as an empty line.
      if (csv && layout_.size() == 1 && text.size() == lineStart) text += "\"\"";
      text += '\n';
    }
    out << text;
  }
}

// Merges the columns by X. `next` holds each column's position; a row takes the smallest X among
// those positions, and the columns lying there give a value and move on. With A at 0, 1, 2 and B
// at 0, 0.5, 1 the rows are 0, 0.5, 1 and 2, with A empty at 0.5 and B empty at 2.
void ValueTableWriter::WriteAligned(std::ostream& out, char separator, bool csv, RowRange range) {
  const size_t columns = source_.Columns();
  std::vector<std::vector<double>> buffer(columns);
  std::vector<uint64_t> bufferStart(columns, 0), next(columns, 0);
  const auto value = [&](size_t c, uint64_t k) {
    if (k < bufferStart[c] || k >= bufferStart[c] + buffer[c].size()) {
      bufferStart[c] = k;
      source_.Read(c, k, std::min(kBlockRows, source_.Count(c) - k), buffer[c]);
      if (progress_) progress_->Advance(buffer[c].size());
    }
    return buffer[c][k - bufferStart[c]];
  };
  // Values closer than this on the X axis are at the same X.
  double tolerance = std::numeric_limits<double>::infinity();
  // A millionth of the smallest positive step, 1e-9 for a step of 0.001, absorbs the rounding of
  // offset + k * step between columns. Without a positive step, only equal X values share a row.
  for (size_t c = 0; c < columns; ++c)
    if (step_[c] > 0) tolerance = std::min(tolerance, step_[c] * 1e-6);
  if (!std::isfinite(tolerance)) tolerance = 0;

  const bool withTime = !layout_.empty() && layout_[0].time;
  const bool absolute = options_.time == TimeMode::kAbsolute;
  const uint64_t last =
      range.count ? range.first + *range.count : std::numeric_limits<uint64_t>::max();
  std::string text;
  for (uint64_t row = 0; row < last; ++row) {
    double x = std::numeric_limits<double>::infinity();
    for (size_t c = 0; c < columns; ++c)
      if (next[c] < source_.Count(c))
        x = std::min(x, offset_[c] + static_cast<double>(next[c]) * step_[c]);
    // Still infinite when every column has reached its end.
    if (!std::isfinite(x)) break;
    // Rows ahead of the range are worked through without output, because which values share a row
    // depends on all the steps before it.
    const bool shown = row >= range.first;
    const size_t lineStart = text.size();
    if (shown && withTime) text += absolute ? IsoDateTime(earliest_, x) : RelativeText(x);
    // The time cell counts as the first field, so the first value gets a separator.
    size_t i = withTime ? 1 : 0;
    for (const auto& b : blocks_)
      for (size_t c : b.columns) {
        if (shown && i++) text += separator;
        // The column has ended or its next value lies further on. Its separator is already
        // written, so the field stays empty and the value waits for a later row.
        if (next[c] >= source_.Count(c) ||
            offset_[c] + static_cast<double>(next[c]) * step_[c] - x > tolerance)
          continue;
        const double v = value(c, next[c]++);
        if (shown && !std::isnan(v)) AppendShortest(text, v);
      }
    if (!shown) continue;
    if (csv && layout_.size() == 1 && text.size() == lineStart) text += "\"\"";
    text += '\n';
    // Hands the text over at about 1 MiB, so it does not grow with the number of rows.
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
}

// The JSON is put together piece by piece instead of as one document in memory. Channels keep the
// order of the source, and each has its own array, whose element 0 is the value at index `first`.
void ValueTableWriter::WriteJson(std::ostream& out, const JsonHeader& header, RowRange range) {
  out << "{\"file\":" << JsonString(header.file) << ",\"group\":" << JsonString(header.group)
      << ",\"first\":" << range.first << ",\"channels\":[";
  const uint64_t end = RangeEnd(LongestColumn(source_), range);
  std::vector<double> values;
  std::string text;
  for (size_t c = 0; c < source_.Columns(); ++c) {
    out << (c ? "," : "") << "{\"name\":" << JsonString(source_.Name(c))
        << ",\"unit\":" << JsonString(source_.Unit(c));
    const XAxis axis = source_.Axis(c);
    if (axis.present) {
      text = ",\"x0\":";
      AppendShortest(text, axis.x0);
      text += ",\"deltaX\":";
      AppendShortest(text, axis.deltaX);
      out << text << ",\"xName\":" << JsonString(axis.name)
          << ",\"xUnit\":" << JsonString(axis.unit) << ",\"startTime\":"
          << (axis.start.valid ? JsonString(IsoDateTime(axis.start)) : std::string("null"));
    }
    out << ",\"values\":[";
    // Each array stops at its own channel's end; a channel of 4 values with first 5 gives an empty
    // array.
    const uint64_t lastValue = std::min(end, source_.Count(c));
    // Declared outside the loop, so the comma between two pieces is not lost.
    bool firstValue = true;
    for (uint64_t first = range.first; first < lastValue; first += kBlockRows) {
      values.clear();
      source_.Read(c, first, std::min(kBlockRows, lastValue - first), values);
      if (progress_) progress_->Advance(values.size());
      text.clear();
      for (double v : values) {
        if (!firstValue) text += ',';
        firstValue = false;
        // JSON has no NaN or infinity; null keeps the later values at their positions.
        if (std::isfinite(v))
          AppendShortest(text, v);
        else
          text += "null";
      }
      out << text;
      // A read that delivers nothing ends the array instead of asking for every further piece.
      if (values.empty()) break;
    }
    out << "]}";
  }
  out << "]}\n";
}

}  // namespace psmtool
