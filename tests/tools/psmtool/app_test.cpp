// The command line, run in the test's process: help, usage errors (status
// 1) and failures found before or without the plug-in (status 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchFolder.h"
#include "tools/psmtool/App.h"

namespace psmtool {
namespace {

struct Result {
  int status;
  std::string out, err;
};

// The pointers in argv lead into the strings of args, so the program name has to be inserted
// before they are collected, and args must stay unchanged until RunTool returns.
Result RunArgs(std::vector<std::string> args) {
  args.insert(args.begin(), "psmtool");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = RunTool(static_cast<int>(argv.size()), argv.data(), out, err, false);
  return {status, out.str(), err.str()};
}

// Input files for one test, in a folder that is removed when the object goes; a path it returned
// is of no use after that.
class TempDir {
 public:
  std::string File(const std::string& name, const std::string& content) const {
    const auto p = folder_ / name;
    // Binary mode keeps the line ends exactly as the test spells them. The stream is a temporary,
    // closed at the end of the statement, so the content is written out before the path is
    // returned.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

 private:
  psm::test::ScratchFolder folder_{"psmtool_app_test"};
};

// Each word has to occur somewhere in the text; its order and the wording around it are left free.
TEST(App, HelpListsTheSubcommandsOnStandardOutput) {
  const Result r = RunArgs({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* s :
       {"info", "dump", "export", "import", "plot", "validate", "probe", "--plugin", "--display-x"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
}

// A command's own --help wins over its missing operands: export without a file or -o is wrong
// usage, yet with --help it gives status 0.
TEST(App, EverySubcommandHasHelp) {
  const struct {
    const char* command;
    std::vector<std::string> mentions;
  } cases[] = {
      {"info", {"--stats", "--json", "FILE"}},
      {"dump",
       {"--group", "--channel", "--range", "--format", "tsv", "json", "--time", "absolute",
        "--align", "-o"}},
      {"export", {"-o", "FILE", "--format", "hdf5", "--time", "--align", "--units-row", "-j"}},
      {"import",
       {"--group", "--unit", "--x0", "--dx", "--xname", "--xunit", "--date", "--comma", "-o",
        "--x-column", "--delimiter", "--decimal", "--na-values", "--units-row", "--strict",
        "--no-metadata"}},
      {"plot",
       {"--group", "--channel", "--width", "--height", "-o", "--layout", "by-unit", "--from",
        "--to", "--title"}},
      {"validate", {"FILE", "--strict", "-j"}},
      {"probe", {"PLUGIN"}},
  };
  for (const auto& c : cases) {
    const Result r = RunArgs({c.command, "--help"});
    EXPECT_EQ(r.status, 0) << c.command;
    for (const auto& m : c.mentions)
      EXPECT_NE(r.out.find(m), std::string::npos) << c.command << " " << m;
  }
}

// The test creates none of the files it names, and a missing input is status 2 elsewhere, so
// status 1 shows that the arguments are judged before the input is opened. Some values are well
// formed but still refused: 2024-02-30 is no day of the calendar, and inf is no usable step.
TEST(App, WrongUsageGivesStatusOne) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"info"},
      {"dump"},
      {"dump", "f.psm", "--format", "xml"},
      {"dump", "f.psm", "--bogus"},
      {"export", "f.psm"},
      {"import", "in.csv"},
      {"plot", "f.psm", "-o", "x.svg", "--width", "10"},
      {"plot", "f.psm", "-o", "x.svg", "--height", "abc"},
      {"dump", "f.psm", "--range", "1-5"},
      {"import", "in.csv", "-o", "x.psm", "--x0", "1,5"},
      {"import", "in.csv", "-o", "x.psm", "--dx", "inf"},
      {"import", "in.csv", "-o", "x.psm", "--unit", "nounit"},
      {"import", "in.csv", "-o", "x.psm", "--date", "2024-02-30"},
  };
  for (const auto& args : cases) {
    const Result r = RunArgs(args);
    // The arguments in one string, to tell which case failed; it is empty for the case without
    // arguments.
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.status, 1) << joined;
    EXPECT_NE(r.err, "") << joined;
    EXPECT_EQ(r.out, "") << joined;
  }
}

TEST(App, GlobalOptionsMayFollowTheSubcommand) {
  // A missing plug-in is a failure (2), not a usage error: the option was
  // taken wherever it stood.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--plugin", "/nonexistent/libpsm_plugin.so", "info", "f.psm"},
           {"info", "f.psm", "--plugin", "/nonexistent/libpsm_plugin.so", "--display-x"}}) {
    const Result r = RunArgs(args);
    EXPECT_EQ(r.status, 2);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // reason that follows the path is left open.
    EXPECT_EQ(r.err.rfind("psmtool: /nonexistent/libpsm_plugin.so: ", 0), 0u) << r.err;
  }
}

TEST(App, ImportRefusesMalformedCsvNamingFileAndLine) {
  const TempDir dir;
  const std::string csv = dir.File("bad.csv", "a,b\n1,2\n3,\"4\n");
  const Result r = RunArgs({"import", csv, "-o", dir.Path("out.psm")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "psmtool: " + csv + ": line 3: quoted field not closed\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.psm")));

  const Result number =
      RunArgs({"import", dir.File("n.csv", "a\n1\nx\n"), "-o", dir.Path("o.psm")});
  EXPECT_EQ(number.status, 2);
  EXPECT_NE(number.err.find(": line 3: field 1 (\"x\") is not a number"), std::string::npos);

  const Result missing = RunArgs({"import", dir.Path("none.csv"), "-o", dir.Path("o.psm")});
  EXPECT_EQ(missing.status, 2);
  // Only the path and the colon are checked, not the reason given after them.
  EXPECT_NE(missing.err.find(dir.Path("none.csv") + ": "), std::string::npos);
}

// That there is no channel c is known only once the header has been read, yet the fault lies in
// the command line, so the status is 1 and not the 2 of malformed CSV.
TEST(App, ImportUnitForAnUnknownChannelIsWrongUsage) {
  const TempDir dir;
  const Result r = RunArgs(
      {"import", dir.File("a.csv", "a,b\n1,2\n"), "-o", dir.Path("o.psm"), "--unit", "c=V"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--unit c=V: no channel \"c\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace psmtool
