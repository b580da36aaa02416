// import as a user runs it on CSV files as they come, and export -> import
// giving the same measurement back for every bundled example.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/psmtool/support/ToolRun.h"

namespace psmtool {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Each test writes small CSV files into its own folder, runs the tool on them and checks three
// things: the exit status, the texts on standard error and the measurement file left behind.
// Results are not read from the file's bytes but through the tool's own dump and info, so a change
// in either of those shows up here too. The export tests run the other way, and the fixture at the
// end joins both directions: it exports each bundled example, imports what came out and compares
// the two contents. Later steps often read files that earlier steps of the same test wrote, so
// their order matters.
class Import : public ToolTest {};

TEST_F(Import, CsvAsItComes) {
  const struct {
    const char* what;
    std::string csv;
    std::vector<std::string> args;
    int status;
    // Each text must occur somewhere in standard error, in no set order; an empty list leaves
    // standard error unchecked.
    std::vector<std::string> err;
    // `dump --format csv` of the file written, with its time column.
    std::string dump;
  } cases[] = {
      {"European: semicolons found, decimal comma, units in the headings",
       "Zeit [s];Druck [bar];Temp\n0;1,5;20\n1;2,25;21\n",
       {"--decimal", ","},
       0,
       {"fields separated by \";\" (found in its first lines; --delimiter chooses)"},
       "Time,Zeit,Druck,Temp\n0,0,1.5,20\n1,1,2.25,21\n"},
      {"Tabs found", "a\tb\n1\t2\n", {}, 0, {"fields separated by Tab"}, "Time,a,b\n0,1,2\n"},
      {"a units row", "a,b\nV,A\n1,2\n", {"--units-row"}, 0, {}, "Time,a,b\n0,1,2\n"},
      {"NA cells",
       "a,b\n1,NA\nn/a,2\n",
       {"--na-values", "NA,n/a"},
       0,
       {},
       "Time,a,b\n0,1,\n1,,2\n"},
      {"a numeric X column",
       "t [ms],a\n0.5,1\n0.75,2\n1,3\n",
       {"--x-column", "t [ms]"},
       0,
       {},
       "t [ms],a\n0.5,1\n0.75,2\n1,3\n"},
      {"a timestamp X column",
       "when,a\n2024-03-05 14:07:09.250,1\n2024-03-05T14:07:09.750,2\n",
       {"--x-column", "when"},
       0,
       {},
       "Time [s],a\n0,1\n0.5,2\n"},
      {"an uneven X column is refused naming the line",
       "t,a\n0,1\n1,2\n3,3\n",
       {"--x-column", "t"},
       2,
       {"line 3: the X column \"t\" does not step evenly"},
       ""},
      {"an uneven X column after a blank line is refused naming its line",
       "t,a\n0,1\n\n1,2\n3,3\n",
       {"--x-column", "t"},
       2,
       {"line 4: the X column \"t\" does not step evenly"},
       ""},
      {"an X column not there",
       "t,a\n0,1\n",
       {"--x-column", "s"},
       1,
       {"--x-column: no channel \"s\""},
       ""},
      {"--dx 0", "a\n1\n", {"--dx", "0"}, 1, {"--dx takes a step above 0"}, ""},
      {"--dx -1", "a\n1\n", {"--dx", "-1"}, 1, {"--dx takes a step above 0"}, ""},
      {"--dx inf", "a\n1\n", {"--dx", "inf"}, 1, {"--dx takes a finite number"}, ""},
      {"values the file cannot hold: a warning",
       "a,b\ninf,1\n-inf,2\n1e309,3\n",
       {},
       0,
       {"warning: ",
        "column \"a\": 3 values that the file cannot hold (infinite, or beyond the "
        "range of numbers), first at line 2"},
       "Time,a,b\n0,,1\n1,,2\n2,,3\n"},
      {"values the file cannot hold, --strict",
       "a\ninf\n",
       {"--strict"},
       2,
       {"column \"a\": 1 value that the file cannot hold", "nothing written"},
       ""},
      {"names outside the code page: a warning",
       "\xE6\xB8\xA9\xE5\xBA\xA6,\xCE\x94p,caf\xC3\xA9\n1,2,3\n",
       {},
       0,
       {"column \"\xE6\xB8\xA9\xE5\xBA\xA6\": the name \"\xE6\xB8\xA9\xE5\xBA\xA6\" has characters "
        "outside the file's code page (Windows-1252), written as \"?\"",
        "column \"\xCE\x94p\": the name"},
       ""},
      {"two names that the code page makes one",
       "\xE6\xB8\xA9\xE5\xBA\xA6,\xE6\xB9\xBF\xE5\xBA\xA6\n1,2\n",
       {},
       0,
       {"columns \"\xE6\xB8\xA9\xE5\xBA\xA6\" and \"\xE6\xB9\xBF\xE5\xBA\xA6\" are both written as "
        "\"??\""},
       ""},
      {"names outside the code page, --strict",
       "\xCE\x94p\n1\n",
       {"--strict"},
       2,
       {"nothing written"},
       ""},
      {"a comma decimal that was not asked for",
       "a;b\n1,5;2\n",
       {"--delimiter", ";"},
       2,
       {"for a decimal comma give --decimal ,"},
       ""},
  };
  for (const auto& c : cases) {
    const std::string in = File("in.csv", c.csv), out = Path("out.psm");
    // The rows share one output name. Without this, a refused row would find the file of the row
    // before it and fail the check for existence below.
    fs::remove(out);
    std::vector<std::string> args{"import", in, "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = Tool(args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    for (const auto& e : c.err)
      EXPECT_NE(r.err.find(e), std::string::npos) << c.what << "\n" << r.err;
    // A file must be there exactly when the status is 0, so a refused import may not leave a
    // partial file.
    EXPECT_EQ(fs::exists(out), c.status == 0) << c.what;
    // An empty dump means no comparison: the refused rows have no file to dump, and the rows on
    // names outside the code page check only the warnings.
    if (!c.dump.empty()) {
      EXPECT_EQ(Tool({"dump", out, "--format", "csv"}).out, c.dump) << c.what;
    }
  }
}

// The X axis, the date and the units come from three places here: the timestamps in the column
// "when", the brackets in a heading and the --unit option.
TEST_F(Import, UnitsAndXFromTheOptionsAndTheColumns) {
  const std::string in = File("in.csv",
                              "when,Speed [rpm],T\n2024-03-05 14:07:09,1,2\n"
                              "2024-03-05 14:07:10,3,4\n");
  // The steps below parse what this import wrote, so a failure ends the test here.
  ASSERT_EQ(
      Tool({"import", in, "-o", Path("o.psm"), "--x-column", "when", "--unit", "T=degC"}).status,
      0);
  const auto doc = nlohmann::json::parse(Tool({"info", "--json", Path("o.psm")}).out);
  // The first timestamp becomes the date of the file, written with milliseconds although the cell
  // has none.
  EXPECT_EQ(doc["date"], "2024-03-05T14:07:09.000");
  const auto& ch = doc["groups"][0]["channels"];
  // The X column turns into the axis and is not kept as a channel, which leaves two of the three
  // columns. The lines below index both, hence the ASSERT.
  ASSERT_EQ(ch.size(), 2u);
  // The heading "Speed [rpm]" is split into a name and a unit.
  EXPECT_EQ(ch[0]["name"], "Speed");
  EXPECT_EQ(ch[0]["unit"], "rpm");
  EXPECT_EQ(ch[1]["unit"], "degC");
  // The step is the distance between the timestamps: 14:07:09 to 14:07:10 is 1 s.
  EXPECT_EQ(ch[1]["deltaX"], 1);
  EXPECT_EQ(ch[1]["xUnit"], "s");
  EXPECT_EQ(ch[1]["startTime"], "2024-03-05T14:07:09.000");
}

TEST_F(Import, ToStandardOutputLeavesNoFile) {
  const std::string in = File("in.csv", "a\n1\n");
  const Outcome r = Tool({"import", in, "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the identification line.
  EXPECT_EQ(r.out.rfind("Plimsor Measurement", 0), 0u);
  // The target "-" must not be taken as the name of a file in the working directory.
  EXPECT_FALSE(fs::exists("-"));
}

TEST_F(Import, ExportToStandardOutputAndOfSeveralFiles) {
  const std::string two = kExamples + "two-segments.psm";
  // A row holds the arguments, the exit status, the texts wanted on standard output and those
  // wanted on standard error. An "@" stands for the test's folder, so "@u.csv" is the file read
  // further down as Path("u.csv"). With -j 2 the written paths must still be listed in the order
  // of the arguments.
  RunCases({
      {{"export", kExample, "-o", "-"}, 0, {"Time,A,B\n0,1.5,-2\n0.5,1.75,-2.25\n"}, {}},
      {{"export", two, "-o", "-"}, 1, {}, {"-o - writes one group to standard output"}},
      {{"export", kExample, two, "-o", "-"}, 1, {}, {"-o - takes one file"}},
      {{"export", kExample, two, "-o", "@all", "-j", "2"},
       0,
       {Path("all/worked-example/Run1.csv") + "\n" + Path("all/two-segments/Warm-up.csv") + "\n" +
        Path("all/two-segments/Load.csv") + "\n"},
       {}},
      {{"export", kExample, "-o", "@u.csv", "--units-row"}, 0, {}, {}},
      {{"export", kExample, "-o", "@h", "--format", "hdf5"}, 0, {"@h/worked-example.h5"}, {}},
      {{"export", kExample, "-o", "-", "--format", "hdf5"}, 1, {}, {"--format hdf5 writes a file"}},
  });
  EXPECT_FALSE(fs::exists("-"));
  // Two files of one name go to two places.
  fs::create_directories(Path("a"));
  fs::create_directories(Path("b"));
  // The two copies have one file name but different content, so both would export to "run"; the
  // second must move to "run_2" in either format.
  fs::copy_file(kExample, Path("a/run.psm"));
  fs::copy_file(kExamples + "two-segments.psm", Path("b/run.psm"));
  RunCases({
      {{"export", "@a/run.psm", "@b/run.psm", "-o", "@same"},
       0,
       {Path("same/run/Run1.csv") + "\n" + Path("same/run_2/Warm-up.csv") + "\n"},
       {}},
      {{"export", "@a/run.psm", "@b/run.psm", "-o", "@same", "--format", "hdf5"},
       0,
       {Path("same/run.h5") + "\n" + Path("same/run_2.h5") + "\n"},
       {}},
  });
  // The units row sits below the names, and its cell under Time is empty.
  EXPECT_EQ(ReadFile(Path("u.csv")), "Time,A,B\n,V,V\n0,1.5,-2\n0.5,1.75,-2.25\n");
  // The units row goes back through the metadata; without it, --units-row.
  const Outcome back = Tool({"import", Path("u.csv"), "-o", Path("u.psm")});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.err.find("names, units and X axes from " + Path("u.csv.json")), std::string::npos)
      << back.err;
  // With the metadata file gone, the next import has only the CSV and its options to go by.
  fs::remove(Path("u.csv.json"));
  // The X column is given by position here: 0 is the first column, Time.
  ASSERT_EQ(
      Tool({"import", Path("u.csv"), "-o", Path("v.psm"), "--units-row", "--x-column", "0"}).status,
      0);
  const std::string info = Tool({"info", Path("v.psm")}).out;
  // The spaces are part of the match, so a change to the column widths of info needs a change
  // here.
  EXPECT_NE(info.find("A        V          2        2   0      0.5"), std::string::npos) << info;
}

class RoundTrip : public ToolTest {
 protected:
  // Everything but the file's own name: the groups, channels, units, X
  // axes, dates and every value.
  std::string Content(const std::string& path) {
    // Not const, because the parts that differ between two files of equal content are erased from
    // it.
    auto info = nlohmann::json::parse(Tool({"info", "--json", path}).out);
    info.erase("file");
    info.erase("name");
    std::string text = info.dump();
    // info gives the description only; the values are fetched by one dump for each group, chosen
    // by position.
    for (size_t g = 0; g < info["groups"].size(); ++g) {
      auto dump = nlohmann::json::parse(
          Tool({"dump", path, "--group", std::to_string(g), "--format", "json"}).out);
      // The dump repeats the path of the file, which would make every comparison fail.
      dump.erase("file");
      text += '\n';
      text += dump.dump();
    }
    return text;
  }
};

TEST_F(RoundTrip, ExportThenImportGivesTheSameContentForEveryExample) {
  // The folder is read in no set order, so each pass must stand alone. A new example file is
  // covered as soon as it is put there.
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".psm") continue;
    const std::string name = entry.path().stem().string();
    for (const char* time : {"relative", "absolute", "none"}) {
      // Example and time mode together make the name, so no export lands among the files of
      // another pass.
      const std::string folder = Path(name + "-" + time), back = folder + ".psm";
      const Outcome exported =
          Tool({"export", entry.path().string(), "-o", folder, "--time", time});
      ASSERT_EQ(exported.status, 0) << name << exported.err;
      std::vector<std::string> args{"import"};
      std::istringstream files(exported.out);
      // Export prints the path of each file it wrote on a line of its own; these lines become the
      // inputs of import, in the same order.
      for (std::string line; std::getline(files, line);) args.push_back(line);
      args.insert(args.end(), {"-o", back});
      const Outcome imported = Tool(args);
      ASSERT_EQ(imported.status, 0) << name << imported.err;
      // Content holds the X axes and dates, so these must come back whichever way the time column
      // was written, or when it was left out.
      EXPECT_EQ(Content(back), Content(entry.path().string())) << name << " --time " << time;
    }
  }
}

}  // namespace
}  // namespace psmtool
