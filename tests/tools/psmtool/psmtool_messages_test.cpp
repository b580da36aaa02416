// What psmtool answers when something is wrong, and what validate warns of,
// as a user sees it: each row a command line, its exit status and the texts
// its output must hold.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tools/psmtool/support/ToolRun.h"

namespace psmtool {
namespace {

using namespace test;

// The worked example with one text replaced.
std::string Edited(const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced, and the text must match exactly, with its tabs and its
  // "\r\n". A text that is not found is reported below, and replace then throws std::out_of_range,
  // so a changed example cannot quietly leave a test with an unedited file.
  std::string text = ReadFile(kExample);
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

class Messages : public ToolTest {};

// Each file is spoiled in one way, so that its message can be tied to one cause. All these
// refusals give status 2, also when other files on the same command line were read.
TEST_F(Messages, ARefusedFileSaysWhy) {
  File("empty.psm", "");
  File("data.csv", "x,y\n1,2\n");
  // A first line of 200 characters shows that the message quotes only 40 of them, followed by
  // "...".
  File("long-first.psm", std::string(200, 'z') + "\n");
  File("no-separator.psm", Edited("Separator\tTab\r\n", ""));
  File("twice.psm", Edited("Separator\tTab\r\n", "Separator\tTab\r\nSeparator\tTab\r\n"));
  File("no-delta.psm", Edited("Delta_X\t0.5\t0.5\t\r\n", ""));
  // Everything before the first "Channels" is the global header alone, with no segment after it.
  File("no-segment.psm", ReadFile(kExample).substr(0, ReadFile(kExample).find("Channels")));
  std::filesystem::create_directories(Path("folder"));
  RunCases({
      {{"info", "@nonexist.psm"}, 2, {}, {"@nonexist.psm: no such file (host code 62)"}},
      {{"info", "@empty.psm"}, 2, {}, {"@empty.psm: the file is empty (host code 62)"}},
      {{"info", "@folder"}, 2, {}, {"a folder, not a file (host code 62)"}},
      {{"info", "@data.csv"},
       2,
       {},
       {"the first line is not the identification line \"Plimsor Measurement\": \"x,y\""}},
      {{"info", "@long-first.psm"}, 2, {}, {"\"" + std::string(40, 'z') + "...\""}},
      {{"info", "@no-separator.psm"},
       2,
       {},
       {"the global header lacks the key Separator before its Time line (line 8)"}},
      {{"info", "@twice.psm"}, 2, {}, {"the global header holds Separator 2 times"}},
      {{"info", "@no-delta.psm"},
       2,
       {},
       {"segment 1 (from line 12) lacks its Delta_X row", "(host code "}},
      {{"info", "@no-segment.psm"}, 2, {}, {"no segment (a Channels line) follows"}},
      {{"dump", "@empty.psm"}, 2, {}, {"the file is empty"}},
      {{"import", "@data.csv", "-o", "/nonexistent/x.psm"},
       2,
       {},
       {"/nonexistent/x.psm: the folder /nonexistent does not exist"}},
      // A file refused among others: the rest are still shown.
      {{"info", "@empty.psm", kExample}, 2, {"Group 0: Run1"}, {"the file is empty"}},
  });
  // The shell's pipe makes /dev/stdin a pipe instead of a regular file, which is refused by that
  // name.
  const Outcome piped = Shell("cat " + Quote(kExample) + " | " + Quote(kTool) + " info /dev/stdin");
  EXPECT_EQ(piped.status, 2);
  EXPECT_NE(piped.err.find("/dev/stdin: not a regular file"), std::string::npos) << piped.err;
}

// Root reads every file, so the files that a user may not read are tried
// as the unprivileged user "nobody".
TEST_F(Messages, NoPermissionIsSaid) {
  // Only root may switch to another user, and setpriv does the switching; without either the test
  // is skipped, not failed.
  if (::geteuid() != 0 || Shell("command -v setpriv").status != 0)
    GTEST_SKIP() << "needs root and setpriv to act as another user";
  namespace fs = std::filesystem;
  // Others need read and search rights on the test's folder. Otherwise both cases would already
  // fail there, and not at the file or the folder under test.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const std::string secret = File("secret.psm", ReadFile(kExample));
  // This file can be reached but not read.
  fs::permissions(secret, fs::perms::none);
  const std::string locked = File("locked/run.psm", ReadFile(kExample));
  // Here the folder is closed to others, so the file inside cannot even be reached, which has a
  // message of its own.
  fs::permissions(Path("locked"), fs::perms::owner_all);
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {secret, secret + ": no permission to read it (host code 62)"},
      {locked, locked + ": no permission to reach it (host code 62)"},
  };
  for (const auto& c : cases) {
    // The user and group ids are both changed, and the supplementary groups are dropped, since
    // root's groups could still grant access.
    const Outcome r = Shell("setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(kTool) +
                            " info " + Quote(c.file));
    // If the other user cannot run the tool or load its plug-ins, the case says nothing about
    // messages. The texts searched for differ from the expected "no permission to ...", so a right
    // answer is not skipped.
    if (r.err.find("cannot load plug-in") != std::string::npos ||
        r.err.find("Permission denied") != std::string::npos)
      GTEST_SKIP() << "the build is not readable by nobody: " << r.err;
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Mistakes in the command line give status 1, against 2 for files that are refused. A name that
// fits in another group leads to a hint with the option to add. Names match without regard to
// case, so "b" selects channel B and "load" the group Load.
TEST_F(Messages, UsageErrorsSayWhatToDo) {
  const std::string two = kExamples + "two-segments.psm";
  RunCases({
      {{"inf", kExample}, 1, {}, {"\"inf\" is not a subcommand; did you mean \"info\"?"}},
      {{"valdiate", kExample}, 1, {}, {"did you mean \"validate\"?"}},
      {{"xyzzy"}, 1, {}, {"\"xyzzy\" is not a subcommand", "info, dump, export"}},
      {{"--version"}, 0, {"psmtool 0."}, {}},
      {{"help"}, 0, {"Usage: psmtool", "validate"}, {}},
      {{"help", "dump"}, 0, {"--range", "--time"}, {}},
      {{"--plugin", "x", "help", "plot"}, 0, {"--layout"}, {}},
      {{"dump", kExample, "--channel", "Z"}, 1, {}, {"its channels are \"A\", \"B\""}},
      {{"dump", two, "--channel", "temperature"},
       1,
       {},
       {"\"Temperature\" is in group \"Load\" (--group Load)"}},
      {{"dump", two, "--group", "Run9"}, 1, {}, {"the groups are \"Warm-up\", \"Load\""}},
      {{"plot", two, "-o", "-", "--channel", "Nope"},
       1,
       {},
       {"no group has the channels asked for; the channels are \"Voltage\", \"Current\", "
        "\"Temperature\""}},
      {{"dump", kExample, "--channel", "b", "--time", "none"}, 0, {"B\n-2\n-2.25\n"}, {}},
      {{"dump", two, "--group", "load", "--time", "none"}, 0, {"Temperature\n"}, {}},
      {{"dump", kExample, "--time", "later"}, 1, {}, {"--time"}},
      {{"dump", kExample, "-o", "@out.tsv"}, 0, {}, {}},
  });
  // The whole file is compared: a row of names, then one line for each sample, separated by tabs.
  EXPECT_EQ(ReadFile(Path("out.tsv")), "Time\tA\tB\n0\t1.5\t-2\n0.5\t1.75\t-2.25\n");
}

// The status tells the outcomes apart: 0 for OK, 3 for warnings, 2 for a refused file. --strict
// turns warnings into 2, and one refused file among good ones gives 2 for the whole run.
TEST_F(Messages, ValidateWarnsOfWhatTheValuesHide) {
  const std::string engine = ReadFile(kExamples + "engine-run.psm");
  // The first 700 bytes end inside a line of values. Of 40000 samples 5 are left in each of the 4
  // channels, which makes the 20 values in the summary.
  File("cut.psm", engine.substr(0, 700));
  File("abc.psm", Edited("0.5\t1.75\t", "0.5\tabc\t"));
  File("twins.psm", Edited("X_Value\tA\tB", "X_Value\tA\tA"));
  // Dropping the last two characters removes the final "\r\n" and leaves every value in place.
  File("no-end.psm", ReadFile(kExample).substr(0, ReadFile(kExample).size() - 2));
  File("empty.psm", "");
  // In the last row three files are checked in parallel, and the expected text spans two of them,
  // so the reports must come in the order of the arguments.
  RunCases({
      {{"validate", kExample}, 0, {kExample + ": OK: 1 group, 2 channels, 4 values\n"}, {}},
      {{"validate", "@cut.psm"},
       3,
       {"@cut.psm: warning: group \"Engine run\", channel \"Speed\": 5 values of 40000 "
        "samples; the segment is cut short at line 27",
        "@cut.psm: warning: line 27 has no line end: the file may be cut there",
        "@cut.psm: 5 warnings: 1 group, 4 channels, 20 values"},
       {}},
      {{"validate", "--strict", "@cut.psm"}, 2, {"5 warnings, refused with --strict"}, {}},
      {{"validate", "@abc.psm"},
       3,
       {"group \"Run1\", channel \"A\": 1 field is not a number and reads as NaN, first at "
        "line 23 (\"abc\")"},
       {}},
      {{"validate", "@twins.psm"}, 3, {"group \"Run1\": 2 channels named \"A\""}, {}},
      {{"validate", "@no-end.psm"}, 3, {"line 23 has no line end"}, {}},
      {{"validate", "@empty.psm", kExample},
       2,
       {"@empty.psm: refused: the file is empty", ": OK"},
       {}},
      {{"validate", "-j", "3", "@cut.psm", kExample, "@abc.psm"},
       3,
       {"@cut.psm: 5 warnings: 1 group, 4 channels, 20 values\n" + kExample +
        ": OK: 1 group, 2 channels, 4 values\n"},
       {}},
  });
}

// What is not a plain file is written into, never replaced: a link stays a
// link to the file it names, a pipe a pipe (and /dev/null a device).
TEST_F(Messages, OutputIntoALinkOrAPipeKeepsIt) {
  namespace fs = std::filesystem;
  const std::string csv = File("a.csv", "a\n1\n");
  // Each args list ends in -o, and the loop adds the path of the link as its value.
  const struct {
    std::vector<std::string> args;
    std::string target;
  } cases[] = {
      {{"dump", kExample, "-o"}, "link.tsv"},
      {{"export", kExample, "-o"}, "link.csv"},
      {{"import", csv, "-o"}, "link.psm"},
      {{"plot", kExample, "-o"}, "link.png"},
  };
  for (const auto& c : cases) {
    // The real file starts out empty, so any size above 0 at the end shows that the output went
    // through the link.
    const std::string real = File("real-" + c.target, "");
    fs::create_symlink(real, Path(c.target));
    auto args = c.args;
    args.push_back(Path(c.target));
    const Outcome r = Tool(args);
    EXPECT_EQ(r.status, 0) << c.target << r.err;
    // Writing a new file and renaming it over the target would replace the link, and this check
    // would fail.
    EXPECT_TRUE(fs::is_symlink(Path(c.target))) << c.target;
    EXPECT_GT(fs::file_size(real), 0u) << c.target;
  }
  ASSERT_EQ(::mkfifo(Path("pipe.tsv").c_str(), 0600), 0);
  // Opening a pipe for writing blocks until someone opens it for reading, so cat is started first,
  // in the background. The final wait lets cat finish, so that "got" is complete before it is
  // read.
  const Outcome piped =
      Shell("cat " + Quote(Path("pipe.tsv")) + " > " + Quote(Path("got")) + " & " + Quote(kTool) +
            " dump " + Quote(kExample) + " -o " + Quote(Path("pipe.tsv")) + "; wait");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadFile(Path("got")), "Time\tA\tB\n0\t1.5\t-2\n0.5\t1.75\t-2.25\n");
  // The output must have gone into the pipe, not into a regular file put in its place.
  EXPECT_EQ(fs::status(Path("pipe.tsv")).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace psmtool
