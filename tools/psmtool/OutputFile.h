// Where a subcommand writes: a file named by -o, or standard output for
// "-". A file is written beside its final name and put in place when
// complete, so that a failure or an interruption leaves no half-written
// file under that name.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

namespace psmtool {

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
  bool committed_ = false;
  std::ofstream file_;
};

}  // namespace psmtool
