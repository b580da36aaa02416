/*
 * Works out, in words for the user, why a path cannot be read as a measurement or written to. For
 * reading, the checks go from the file's status to its contents; one Lines object is handed from
 * the identification line to HeaderProblem and then to SegmentProblem, each going on where the one
 * before stopped, so their order is fixed. The first problem found is returned, and an empty text
 * means that none was found.
 */
#include "tools/psmtool/RefusalReason.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace psmtool {

namespace {

// The reader looks for the end of the global header within this many lines.
constexpr int kHeaderLines = 200;
// Enough of a line to see what it is.
constexpr size_t kLineBytes = 4096;

// Folds ASCII letters only; other bytes, those of UTF-8 sequences included, stay as they are.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// The first field of a line: up to a Tab or, before the header names the
// separator, a comma.
std::string FirstField(const std::string& line) {
  // "Separator,Tab" gives "Separator". Without a Tab or comma the whole line is the field.
  return Trimmed(line.substr(0, line.find_first_of("\t,")));
}

// Lines of a file, at most kLineBytes of each, ending at CR, LF or CRLF.
class Lines {
 public:
  explicit Lines(const std::string& path) : in_(path, std::ios::binary) {}
  bool Next(std::string& line) {
    line.clear();
    if (!in_) return false;
    int c;
    bool any = false;
    while ((c = in_.get()) != EOF) {
      any = true;
      if (c == '\n') break;
      if (c == '\r') {
        // Takes CRLF as one line end; otherwise the LF would count as an empty line and shift the
        // reported line numbers.
        if (in_.peek() == '\n') in_.get();
        break;
      }
      // Bytes beyond the limit are read but dropped, so a file without line ends cannot fill the
      // memory and the line count stays right.
      if (line.size() < kLineBytes) line += static_cast<char>(c);
    }
    // A file ending in a line break yields no extra empty line after it.
    if (any) ++number_;
    return any;
  }
  int Number() const { return number_; }

 private:
  std::ifstream in_;
  int number_ = 0;
};

std::string HeaderProblem(Lines& lines) {
  // The header is valid with each of these once (X_Columns or its older
  // form Multi_X_Cols) before the Time line.
  const char* keys[] = {"separator", "multi_headings", "x_columns", "date"};
  int counts[4] = {};
  std::string line;
  for (int n = 0; n < kHeaderLines && lines.Next(line); ++n) {
    std::string key = Lower(FirstField(line));
    // Both spellings share one counter, so a header with one of each has a count of 2 and is
    // reported as a repeat.
    if (key == "multi_x_cols") key = "x_columns";
    if (key == "time") {
      static const char* names[] = {"Separator", "Multi_Headings", "X_Columns", "Date"};
      // The Time line decides: keys below it are never seen and count as lacking. The first key in
      // this order that is missing or repeated is the one reported.
      for (int k = 0; k < 4; ++k) {
        if (counts[k] == 0)
          return "the global header lacks the key " + std::string(names[k]) + " before its " +
                 "Time line (line " + std::to_string(lines.Number()) + ")";
        if (counts[k] > 1)
          return "the global header holds " + std::string(names[k]) +
                 (k == 2 ? " (or Multi_X_Cols)" : "") + " " + std::to_string(counts[k]) +
                 " times; it takes it once";
      }
      return {};
    }
    for (int k = 0; k < 4; ++k)
      if (key == keys[k]) ++counts[k];
  }
  return "the global header has no Time line within its first " + std::to_string(kHeaderLines) +
         " lines";
}

// The rows every segment needs, as the reader looks for them.
std::string SegmentProblem(Lines& lines) {
  static const char* rows[] = {"Samples", "Date", "Time", "X_Dimension", "X0", "Delta_X"};
  std::string line;
  // Segment 0 stands for the lines before the first Channels line. `seen` runs parallel to `rows`.
  int segment = 0, start = 0;
  bool seen[6] = {};
  bool heading = false;
  // Judges the segment just ended, so it has to run before the next Channels line resets the
  // state, and once more at the end of the file for the last segment.
  const auto check = [&]() -> std::string {
    if (segment == 0) return {};
    for (int k = 0; k < 6; ++k)
      if (!seen[k])
        return "segment " + std::to_string(segment) + " (from line " + std::to_string(start) +
               ") lacks its " + rows[k] + " row";
    if (!heading)
      return "segment " + std::to_string(segment) + " (from line " + std::to_string(start) +
             ") has no heading line (X_Value, the channel names, Comment)";
    return {};
  };
  while (lines.Next(line)) {
    const std::string key = Lower(FirstField(line));
    if (key == "channels") {
      if (auto problem = check(); !problem.empty()) return problem;
      ++segment;
      start = lines.Number();
      std::fill(std::begin(seen), std::end(seen), false);
      heading = false;
      continue;
    }
    // Below the heading only a new Channels line matters, so data rows are not compared with the
    // keys. A required row placed under the heading therefore counts as lacking.
    if (segment == 0 || heading) continue;
    for (int k = 0; k < 6; ++k)
      if (key == Lower(rows[k])) seen[k] = true;
    if (key == "x_value") heading = true;
  }
  if (segment == 0) return "no segment (a Channels line) follows the global header";
  return check();
}

}  // namespace

std::string Shortened(const std::string& text, size_t length) {
  if (text.size() <= length) return text;
  size_t cut = length;
  // Back to the start of a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

std::string RefusalReason(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link whose target is missing reads as "no such file".
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "no such file";
    if (errno == EACCES) return "no permission to reach it";
    return std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "a folder, not a file";
  if (!S_ISREG(st.st_mode))
    return "not a regular file (a device, pipe or socket); save it to a file first";
  if (::access(path.c_str(), R_OK) != 0) return "no permission to read it";
  if (st.st_size == 0) return "the file is empty";

  Lines lines(path);
  std::string first;
  lines.Next(first);
  const std::string id = Lower(FirstField(first));
  if (id != "plimsor measurement" && id != "plimsor datafile")
    return "the first line is not the identification line \"Plimsor Measurement\": \"" +
           Shortened(first, 40) + "\"";
  if (auto problem = HeaderProblem(lines); !problem.empty()) return problem;
  // The end-of-header line.
  std::string skipped;
  lines.Next(skipped);
  return SegmentProblem(lines);
}

std::string WriteRefusalReason(const std::string& path) {
  namespace fs = std::filesystem;
  // With an error_code these calls return false and do not throw, so a path that cannot be
  // examined falls through to the later checks.
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "a folder is there; name a file";
  fs::path folder = fs::path(path).parent_path();
  // A bare name such as "out.svg" has no parent path and goes into the current folder.
  if (folder.empty()) folder = ".";
  if (!fs::exists(folder, ec)) return "the folder " + folder.string() + " does not exist";
  if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
  // Creating a file in a folder takes both write and search permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "no permission to write in the folder " + folder.string();
  return {};
}

}  // namespace psmtool
