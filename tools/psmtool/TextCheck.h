// What validate finds in the text of a measurement file that the values
// read through the plug-in cannot show: a last line without a line end (a
// file cut short), and fields of data lines that are not numbers, which the
// plug-in reads as NaN just like empty ones. The text is read line by
// line, so memory stays small whatever the size of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace psmtool {

struct NotANumber {
  std::string column;  // its heading
  uint64_t count = 0;
  std::vector<uint64_t> lines;  // the first few
  std::string firstText;        // the field at the first of them
};

struct SegmentText {
  uint64_t firstLine = 0;              // the Channels line
  uint64_t lastLine = 0;               // the last data line (0 when there is none)
  std::vector<NotANumber> notNumbers;  // columns that have such fields
};

struct TextCheckResult {
  bool lastLineWithoutEnd = false;
  uint64_t lines = 0;
  std::vector<SegmentText> segments;
};

// Lines whose fields are shown, per column.
constexpr size_t kLinesShown = 3;

// Throws std::runtime_error when the file cannot be read.
TextCheckResult CheckText(const std::string& path);

}  // namespace psmtool
