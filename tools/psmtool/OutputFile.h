// Where a subcommand writes: a file named by -o, or standard output for
// "-". A file is written beside its final name and put in place when
// complete, so that a failure or an interruption leaves no half-written
// file under that name. What is not a plain file (a device such as
// /dev/null, a pipe, a symbolic link) is written into as it is: putting a
// file in its place would replace it.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

namespace psmtool {

// Whether `path` names something to write into as it is rather than to
// replace: a device, pipe or socket, or a symbolic link.
bool WriteInPlace(const std::string& path);

// Gives the finished file `partial` the name `path`: renamed, or for a
// path to write into as it is, copied into it and removed. Throws
// ToolError(2) when that fails (`partial` is removed all the same).
void PutInPlace(const std::string& partial, const std::string& path);

class OutputFile {
 public:
  // Throws ToolError(2) when the file cannot be created.
  OutputFile(const std::string& path, std::ostream& standardOutput);
  ~OutputFile();  // removes an uncommitted file
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& Stream() { return toStandardOutput_ ? standardOutput_ : file_; }
  bool ToStandardOutput() const { return toStandardOutput_; }
  // Closes the file and gives it its name. Throws ToolError(2) when writing
  // failed.
  void Commit();

 private:
  std::string path_;
  std::string partial_;
  std::ostream& standardOutput_;
  bool toStandardOutput_;
  bool inPlace_ = false;
  bool committed_ = false;
  std::ofstream file_;
};

}  // namespace psmtool
