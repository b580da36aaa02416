/*
 * Walks the raw text of a file once, line by line, through a small state machine: a first line,
 * header lines, one line after the header, then segments. Header lines set the separator and
 * decimal sign that the data lines are later split and parsed with. Within a segment, data begins
 * after its X_Value line, whose headings name the columns in the findings.
 */
#include "tools/psmtool/TextCheck.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tools/psmtool/NumberText.h"

namespace psmtool {

namespace {

// Changes ASCII letters only, whatever the locale, so bytes of UTF-8 text stay intact.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// Any one character of `separators` ends a field. Neighbouring separators give empty fields
// ("a,,b" gives three), and an empty line gives one empty field, so fields[0] exists for every
// line.
void Split(const std::string& line, const std::string& separators,
           std::vector<std::string>& fields) {
  fields.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = line.find_first_of(separators, start);
    fields.push_back(line.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

TextCheckResult CheckText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the file");
  TextCheckResult result;
  std::string line;
  std::vector<std::string> fields, headings;
  // Both characters split lines until a header line settles on one.
  std::string separators = "\t,";
  bool decimalComma = false;
  enum { kIdentification, kHeader, kEndOfHeader, kSegments } state = kIdentification;
  SegmentText* segment = nullptr;
  bool inData = false;

  for (;;) {
    // One line, ending at CR, LF or CRLF.
    line.clear();
    // `any` tells an empty line from the end of the file; `ended` tells whether the line had an
    // end.
    bool ended = false, any = false;
    for (int c; (c = in.get()) != EOF;) {
      any = true;
      if (c == '\n') {
        ended = true;
        break;
      }
      if (c == '\r') {
        if (in.peek() == '\n') in.get();
        ended = true;
        break;
      }
      line += static_cast<char>(c);
    }
    if (!any) break;
    ++result.lines;
    result.lastLineWithoutEnd = !ended;

    Split(line, separators, fields);
    const std::string key = Lower(Trimmed(fields[0]));
    switch (state) {
      case kIdentification:
        state = kHeader;
        continue;
      case kHeader:
        if (key == "separator" && fields.size() > 1)
          separators.assign(1, Lower(Trimmed(fields[1])) == "comma" ? ',' : '\t');
        else if (key == "decimal_separator" && fields.size() > 1)
          decimalComma = Trimmed(fields[1]) == ",";
        else if (key == "time")
          state = kEndOfHeader;
        continue;
      // The line after the Time line is passed over unread.
      case kEndOfHeader:
        state = kSegments;
        continue;
      case kSegments:
        break;
    }
    if (key == "channels") {
      result.segments.push_back({result.lines, 0, {}});
      // Taken anew after each push_back, which may move the elements and leave the old pointer
      // dangling.
      segment = &result.segments.back();
      inData = false;
      continue;
    }
    if (!segment) continue;
    if (!inData) {
      if (key == "x_value") {
        headings = fields;
        inData = true;
        segment->notNumbers.clear();
      }
      continue;
    }
    // Lines of blanks and separators alone do not count as data and leave lastLine where it was.
    if (line.find_first_not_of(" \t,") == std::string::npos) continue;
    segment->lastLine = result.lines;
    // Every field but the last column's (the comment) holds a number or
    // nothing.
    const size_t numeric = headings.empty() ? 0 : headings.size() - 1;
    // With headings X_Value, U, Comment the fields 0 and 1 are checked and 2 is not; fields beyond
    // the headings are ignored.
    for (size_t i = 0; i < fields.size() && i < numeric; ++i) {
      std::string text = Trimmed(fields[i]);
      if (text.empty()) continue;
      if (decimalComma)
        for (char& c : text)
          if (c == ',') c = '.';
      if (ParseNumber(text)) continue;
      auto it = std::find_if(segment->notNumbers.begin(), segment->notNumbers.end(),
                             [&](const NotANumber& n) { return n.column == headings[i]; });
      if (it == segment->notNumbers.end())
        it = segment->notNumbers.insert(segment->notNumbers.end(),
                                        {headings[i], 0, {}, Trimmed(fields[i])});
      ++it->count;
      if (it->lines.size() < kLinesShown) it->lines.push_back(result.lines);
    }
  }
  // The loop ends alike at the end of the file and on a read error; only this tells them apart.
  if (in.bad()) throw std::runtime_error("reading the file failed");
  return result;
}

}  // namespace psmtool
