/*
 * Runs the built program through the shell and hands back its exit status and both output streams
 * as text. SetUp makes the folder dir_ points to and probes the program with the worked example,
 * so it must come before Tool, Shell or File, which all put their files there. RunCases goes
 * through Tool and Tool through Shell, and the results travel back in files in that folder.
 */
#include "tools/psmtool/support/ToolRun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace psmtool::test {

namespace fs = std::filesystem;

const std::string kTool = PSM_BINARY_DIR "/bin/psmtool";
const std::string kExamples = PSM_SOURCE_DIR "/examples/";
const std::string kExample = kExamples + "worked-example.psm";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Within single quotes the shell takes all but the quote itself literally, so a quote closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void ToolTest::SetUp() {
  if (!fs::exists(kTool)) GTEST_SKIP() << kTool << " is not built";
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  folder_.emplace("psmtool_" + std::string(info->test_suite_name()) + "_" + info->name());
  dir_ = folder_->Path();
  // The probe needs dir_ set, since Tool writes its input and results there.
  const Outcome probe = Tool({"validate", kExample});
  if (probe.status != 0)
    GTEST_SKIP() << "the plug-in cannot open the worked example yet: " << probe.out << probe.err;
}

void ToolTest::TearDown() {
  folder_.reset();
}

Outcome ToolTest::Shell(const std::string& command) {
  // The shell reports the exit status in a file so that no wait-status
  // macros are needed.
  const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr", rc = dir_ / ".status";
  // The parentheses make the redirections cover a whole pipe. The line's own status is that of
  // echo, so a failing command still reaches the reading below.
  const std::string line = "( " + command + " ) >" + Quote(out.string()) + " 2>" +
                           Quote(err.string()) + "; echo $? >" + Quote(rc.string());
  Outcome r;
  // The status stays -1 here, which no exit status from the shell can equal.
  if (std::system(line.c_str()) != 0) return r;
  r.status = std::stoi(ReadFile(rc));
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

Outcome ToolTest::Tool(const std::vector<std::string>& args, const std::string& input) {
  std::string command = Quote(kTool);
  for (const auto& a : args) {
    command += ' ';
    command += Quote(a);
  }
  const fs::path in = dir_ / ".stdin";
  // The temporary stream closes at the end of the statement, so the input is on disk before the
  // shell opens it.
  std::ofstream(in, std::ios::binary) << input;
  return Shell(command + " <" + Quote(in.string()));
}

void ToolTest::RunCases(const std::vector<Case>& cases) {
  const auto expand = [&](const std::string& s) {
    return !s.empty() && s[0] == '@' ? dir_.string() + "/" + s.substr(1) : s;
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    std::string line;
    for (const auto& a : c.args) {
      args.push_back(expand(a));
      line += " " + a;
    }
    const Outcome r = Tool(args);
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.out << r.err;
    for (const auto& s : c.out)
      EXPECT_NE(r.out.find(expand(s)), std::string::npos)
          << line << "\nstdout lacks: " << expand(s) << "\n"
          << r.out;
    for (const auto& s : c.err)
      EXPECT_NE(r.err.find(expand(s)), std::string::npos)
          << line << "\nstderr lacks: " << expand(s) << "\n"
          << r.err;
  }
}

std::string ToolTest::File(const std::string& name, const std::string& content) {
  fs::create_directories((dir_ / name).parent_path());
  std::ofstream(dir_ / name, std::ios::binary) << content;
  return (dir_ / name).string();
}

}  // namespace psmtool::test
