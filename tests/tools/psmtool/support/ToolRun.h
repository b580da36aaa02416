// psmtool as a user runs it: the built program in a subprocess, finding the
// plug-in next to it, in a folder of its own for each test. Tests using the
// fixture are skipped while the program is not built or the plug-in cannot
// open files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace psmtool::test {

extern const std::string kTool;
extern const std::string kExamples;  // the bundled examples' folder, with '/'
extern const std::string kExample;   // the worked example

std::string ReadFile(const std::filesystem::path& path);
// `arg` quoted for the shell.
std::string Quote(const std::string& arg);

struct Outcome {
  int status = -1;
  std::string out, err;
};

// A row of a table of command lines: what the exit status must be and what
// standard output and standard error must hold.
struct Case {
  std::vector<std::string> args;
  int status;
  std::vector<std::string> out;  // each must occur in standard output
  std::vector<std::string> err;  // each must occur in standard error
};

class ToolTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs psmtool with `args`; `input` goes to its standard input.
  Outcome Tool(const std::vector<std::string>& args, const std::string& input = "");
  // Runs a shell command line (for pipes into other programs).
  Outcome Shell(const std::string& command);
  // Runs every case, replacing "@" at the start of an argument or an
  // expected text by this test's folder.
  void RunCases(const std::vector<Case>& cases);

  std::string File(const std::string& name, const std::string& content);
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::optional<psm::test::ScratchFolder> folder_;
  std::filesystem::path dir_;
};

}  // namespace psmtool::test
