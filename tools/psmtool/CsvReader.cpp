/*
 * Splits a stream into records, byte by byte from its stream buffer. Next does the parsing: it
 * takes bytes through Get, which counts them, looks ahead with Peek, and leaves line ends outside
 * quotes to EndLine. Bytes fetched while testing for a byte order mark wait in pending_, which Get
 * and Peek serve before the stream.
 */
#include "tools/psmtool/CsvReader.h"

namespace psmtool {

namespace {
constexpr int kEnd = std::char_traits<char>::eof();
}

CsvError::CsvError(uint64_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

CsvReader::CsvReader(std::istream& in, char separator) : in_(*in.rdbuf()), separator_(separator) {}

int CsvReader::Get() {
  if (next_ < pending_.size()) {
    ++offset_;
    return static_cast<unsigned char>(pending_[next_++]);
  }
  const int c = in_.sbumpc();
  if (c != kEnd) ++offset_;
  return c;
}

int CsvReader::Peek() {
  if (next_ < pending_.size()) return static_cast<unsigned char>(pending_[next_]);
  return in_.sgetc();
}

// After a CR or LF: a CR LF pair is one line end.
void CsvReader::EndLine(int c) {
  if (c == '\r' && Peek() == '\n') Get();
  ++line_;
}

bool CsvReader::Next(std::vector<std::string>& fields) {
  fields.clear();
  if (!started_) {
    started_ = true;
    // A byte order mark is not part of the first field; anything else
    // that begins like one is.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // Stops at the first byte that does not match, so a text beginning EF BB 41 leaves EF BB in
    // pending_ to be read as data.
    while (pending_.size() < kBom.size() &&
           in_.sgetc() == static_cast<unsigned char>(kBom[pending_.size()]))
      pending_ += static_cast<char>(in_.sbumpc());
    if (pending_ == kBom) {
      offset_ += pending_.size();
      pending_.clear();
    }
  }
  int c = Get();
  // A line end that closes the text therefore adds no empty record.
  if (c == kEnd) return false;
  recordLine_ = line_;
  if (c == '\r' || c == '\n') {
    EndLine(c);
    return true;
  }
  std::string field;
  for (;;) {
    // One field, starting with `c`.
    field.clear();
    if (c == '"') {
      const uint64_t opened = line_;
      for (;;) {
        c = Get();
        // Names the line of the opening quote, since the text's end says little about where the
        // fault lies.
        if (c == kEnd) throw CsvError(opened, "quoted field not closed");
        if (c == '"') {
          if (Peek() != '"') break;
          Get();
        } else if (c == '\r' || c == '\n') {
          if (c == '\r' && Peek() == '\n') {
            Get();
            field += "\r\n";
          } else {
            field += static_cast<char>(c);
          }
          ++line_;
          // The line end is already in the field, so the append below must be skipped.
          continue;
        }
        field += static_cast<char>(c);
      }
      c = Get();
      if (c != kEnd && c != separator_ && c != '\r' && c != '\n')
        throw CsvError(line_, "text after a closing quote");
    } else {
      while (c != kEnd && c != separator_ && c != '\r' && c != '\n') {
        if (c == '"') throw CsvError(line_, "quote inside an unquoted field");
        field += static_cast<char>(c);
        c = Get();
      }
    }
    fields.push_back(field);
    if (c == separator_) {
      // At the end of the text this gives kEnd, and the next round stores an empty field: "a," has
      // two fields.
      c = Get();
      continue;
    }
    if (c != kEnd) EndLine(c);
    return true;
  }
}

}  // namespace psmtool
