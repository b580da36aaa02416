// Reads comma-separated text as records of fields, one record at a time:
// quoted fields with doubled quotes inside, embedded separators and line
// ends in quotes, CR LF, LF or a lone CR as line end, a UTF-8 byte order
// mark at the start skipped.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace psmtool {

// Malformed text; `Line()` is the 1-based line where the fault lies.
class CsvError : public std::runtime_error {
 public:
  CsvError(uint64_t line, const std::string& what);
  uint64_t Line() const { return line_; }

 private:
  uint64_t line_;
};

class CsvReader {
 public:
  explicit CsvReader(std::istream& in, char separator = ',');

  // The next record into `fields`; false at the end of the text. An empty
  // line gives a record without fields (a quoted empty field "" gives one
  // empty field). Throws CsvError for a quote inside an unquoted field, text
  // after a closing quote, or a quoted field that is never closed.
  bool Next(std::vector<std::string>& fields);

  // The line on which the last record read began.
  uint64_t RecordLine() const { return recordLine_; }
  // Bytes consumed so far.
  uint64_t Offset() const { return offset_; }

 private:
  int Get();
  int Peek();
  void EndLine(int c);

  std::streambuf& in_;
  char separator_;
  uint64_t line_ = 1;
  uint64_t recordLine_ = 0;
  uint64_t offset_ = 0;
  bool started_ = false;
  std::string pending_;  // bytes read ahead at the start
  size_t next_ = 0;
};

}  // namespace psmtool
