// psmtool as a user runs it: the built program in a subprocess, finding the
// plug-in next to it, on the worked example and on files it writes itself.
// Skipped while the program is not built or the plug-in cannot open files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "tools/psmtool/CsvReader.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/support/ToolRun.h"
#include "tools/psmtool/support/XmlDocument.h"

namespace psmtool {
namespace {

namespace fs = std::filesystem;
using namespace test;

using PsmtoolTest = ToolTest;

// Each test starts the program through Tool and judges the Outcome: exit status, standard output
// and standard error. Status 0 is success, 1 wrong usage and 2 a file that was refused. Inputs are
// the worked example, files written by File, or measurement files that an import in the same test
// has just made, which info, dump and plot then read back. Tests that check file contents read the
// output from disk.
TEST_F(PsmtoolTest, ValidateSaysOkOrGivesTheHostCode) {
  const std::string bad = File("bad.psm", "not a measurement\n");
  const Outcome r = Tool({"validate", kExample, bad});
  // One refused file decides the status, although the other was fine and is still reported.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), kExample + ": OK: 1 group, 2 channels, 4 values");
  EXPECT_NE(r.out.find(bad + ": refused: the first line is not the identification line"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("(host code 62)"), std::string::npos) << r.out;
}

TEST_F(PsmtoolTest, InfoShowsRootAndChannels) {
  const Outcome r = Tool({"info", "--stats", kExample});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* s : {"Name         worked-example.psm", "Date         2024-03-05 14:07:09.250",
                        "Group 0: Run1 (2 channels)", "Delta_X", "Start time", "Mean"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  // Channel A: 2 values of unit V, X0 0, Delta_X 0.5, X name Time; values
  // 1.5 and 1.75.
  const size_t a = r.out.find("\n0  A ");
  ASSERT_NE(a, std::string::npos) << r.out;
  std::istringstream row(r.out.substr(a + 1, r.out.find('\n', a + 1) - a - 1));
  // Splitting at blanks keeps the check free of column widths; it works because no cell of this
  // row contains a blank. The date and the time count as two cells.
  std::vector<std::string> cells;
  for (std::string cell; row >> cell;) cells.push_back(cell);
  const std::vector<std::string> expected{"0",   "A",    "V",     "2",          "2",
                                          "0",   "0.5",  "Time",  "2024-03-05", "14:07:09.250",
                                          "1.5", "1.75", "1.625", "0"};
  EXPECT_EQ(cells, expected);
}

TEST_F(PsmtoolTest, InfoGoesOnAfterARefusedFile) {
  const Outcome r = Tool({"info", Path("missing.psm"), kExample});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Group 0: Run1"), std::string::npos);
  // The complaint goes to standard error alone, so the report on standard output stays usable.
  EXPECT_EQ(r.err, "psmtool: " + Path("missing.psm") + ": no such file (host code 62)\n");
}

TEST_F(PsmtoolTest, DumpFormats) {
  // Ranges count from 0 and exclude their end: 1:5 gives just the second of two rows, and 2: gives
  // the header alone. Columns follow the order of the --channel options, which take a name in
  // either case or an index. Absolute time adds X to the start: 09.250 plus 0.5 is 09.750. With
  // --display-x the X values appear as a column even under --time none.
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"dump", kExample}, "Time\tA\tB\n0\t1.5\t-2\n0.5\t1.75\t-2.25\n"},
      {{"dump", kExample, "--format", "csv", "--time", "none"}, "A,B\n1.5,-2\n1.75,-2.25\n"},
      {{"dump", "--channel", "B", "--channel", "0", kExample, "--time", "none"},
       "B\tA\n-2\t1.5\n-2.25\t1.75\n"},
      {{"dump", kExample, "--range", "1:5", "--group", "Run1"}, "Time\tA\tB\n0.5\t1.75\t-2.25\n"},
      {{"dump", kExample, "--range", "2:"}, "Time\tA\tB\n"},
      {{"dump", kExample, "--time", "absolute", "--channel", "b"},
       "Time\tB\n2024-03-05T14:07:09.250\t-2\n2024-03-05T14:07:09.750\t-2.25\n"},
      {{"--display-x", "dump", kExample, "--range", ":1", "--time", "none"},
       "Time\tA\tB\n0\t1.5\t-2\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = Tool(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  const Outcome json = Tool({"dump", kExample, "--format", "json"});
  ASSERT_EQ(json.status, 0);
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["group"], "Run1");
  EXPECT_EQ(doc["channels"][1]["name"], "B");
  EXPECT_EQ(doc["channels"][1]["unit"], "V");
  // Comparing parsed JSON checks the numbers and not how they are spelled.
  EXPECT_EQ(doc["channels"][1]["values"], nlohmann::json::parse("[-2, -2.25]"));
}

TEST_F(PsmtoolTest, DumpSelectionErrorsAreWrongUsage) {
  // The last range ends before it starts, which is an error, unlike a range past the data, which
  // gives no rows.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"dump", kExample, "--channel", "Z"},
                                             {"dump", kExample, "--group", "Run9"},
                                             {"dump", kExample, "--range", "3:1"}}) {
    const Outcome r = Tool(args);
    EXPECT_EQ(r.status, 1) << args.back();
    // Nothing may be printed before the selection has been checked, or a script would receive half
    // an output.
    EXPECT_EQ(r.out, "");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(r.err.rfind("psmtool: ", 0), 0u);
  }
  // A missing file counts as a refused file and not as wrong usage, hence 2.
  const Outcome missing = Tool({"dump", Path("none.psm")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(Path("none.psm") + ": no such file (host code 62)"),
            std::string::npos);
}

TEST_F(PsmtoolTest, ExportWritesOneCsvPerGroup) {
  // The target has no .csv ending, so it is taken as a folder and the file is named after the
  // group.
  const Outcome r = Tool({"export", kExample, "-o", Path("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Path("out/Run1.csv") + "\n");
  EXPECT_EQ(ReadFile(Path("out/Run1.csv")), "Time,A,B\n0,1.5,-2\n0.5,1.75,-2.25\n");
  EXPECT_TRUE(fs::exists(Path("out/Run1.csv.json")));
  // With one group, a target ending in .csv is used exactly as given.
  const Outcome file = Tool({"export", kExample, "-o", Path("one.csv"), "--time", "none"});
  ASSERT_EQ(file.status, 0);
  EXPECT_EQ(ReadFile(Path("one.csv")), "A,B\n1.5,-2\n1.75,-2.25\n");
}

// CSV in, measurement file through the plug-in's write path, values out
// again: names, units, X axis and every value (NaN included) survive.
TEST_F(PsmtoolTest, ImportThenDumpGivesTheValuesBack) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> u(-1e6, 1e6);
  // The quoted name contains the separator and the lines end in CRLF, so the import has to handle
  // both.
  std::string csv = "Speed,\"Temp, inside\",Count\r\n";
  std::vector<std::vector<double>> values(3);
  for (int i = 0; i < 2000; ++i) {
    // Row 0 and each seventh row after it have a NaN in the second channel, whose other values are
    // at most about 1e-3 in size. The third channel holds whole numbers.
    const double a = u(random), b = i % 7 == 0 ? NAN : u(random) * 1e-9, c = i;
    values[0].push_back(a), values[1].push_back(b), values[2].push_back(c);
    // Shortest loses no bits, which is what allows the exact comparison at the end. A NaN is
    // written as an empty field.
    csv += Shortest(a) + "," + (std::isnan(b) ? "" : Shortest(b)) + "," + Shortest(c) + "\r\n";
  }
  const std::string in = File("in.csv", csv), out = Path("in.psm");
  const Outcome imported = Tool({"import", in, "-o", out, "--unit", "Speed=m/s", "--unit",
                                 "Count=1", "--x0", "-5", "--dx", "0.125", "--group", "Lab run"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, out + ": 3 channels of 2000 values in group \"Lab run\"\n");

  const Outcome info = Tool({"info", out});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Group 0: Lab run (3 channels)"), std::string::npos) << info.out;
  // The padding is part of the text searched for, so a change to the column widths of info fails
  // here.
  EXPECT_NE(info.out.find("Speed         m/s     2000     2000  -5    0.125"), std::string::npos)
      << info.out;

  const Outcome dumped = Tool({"dump", out, "--format", "csv", "--time", "none"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  std::istringstream text(dumped.out);
  CsvReader reader(text);
  std::vector<std::string> fields;
  ASSERT_TRUE(reader.Next(fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"Speed", "Temp, inside", "Count"}));
  for (size_t i = 0; i < 2000; ++i) {
    ASSERT_TRUE(reader.Next(fields));
    ASSERT_EQ(fields.size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
      // NaN equals nothing, itself included, so a gap is recognised by its empty field; other
      // values must match exactly.
      if (std::isnan(values[c][i]))
        ASSERT_EQ(fields[c], "") << i;
      else
        ASSERT_EQ(ParseNumber(fields[c]), values[c][i]) << i << " " << c << " " << fields[c];
    }
  }
  // Together with the loop this shows that exactly 2000 rows were written.
  EXPECT_FALSE(reader.Next(fields));
}

TEST_F(PsmtoolTest, ImportSetsTheDateAndWhatXIs) {
  const std::string in = File("in.csv", "A\n1\n2\n"), out = Path("dated.psm");
  ASSERT_EQ(Tool({"import", in, "-o", out, "--date", "2024-03-05 14:07:09.25", "--xname",
                  "Distance", "--xunit", "m"})
                .status,
            0);
  const Outcome info = Tool({"info", out});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Date         2024-03-05 14:07:09.250"), std::string::npos) << info.out;
  // The raw bytes are checked because the file writes the date with slashes, pads the seconds to
  // three decimals and ends these lines with CRLF, none of which the info output would show.
  const std::string bytes = ReadFile(out);
  EXPECT_NE(bytes.find("Date\t2024/03/05\r\nTime\t14:07:09.250\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("X_Dimension\tDistance\t"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("X_Unit_Label\tm\t"), std::string::npos) << bytes;
}

TEST_F(PsmtoolTest, ImportWithCommaSeparatedOutput) {
  const std::string in = File("c.csv", "x,y\n1,2\n3,4\n"), out = Path("c.psm");
  ASSERT_EQ(Tool({"import", in, "-o", out, "--comma"}).status, 0);
  const std::string written = ReadFile(out);
  EXPECT_NE(written.find("Separator,Comma"), std::string::npos) << written;
  // The dump is given no separator, so it has to take the comma from the file. Without --x0 and
  // --dx, X starts at 0 and rises by 1.
  EXPECT_EQ(Tool({"dump", out}).out, "Time\tx\ty\n0\t1\t2\n1\t3\t4\n");
}

TEST_F(PsmtoolTest, ImportRefusesMalformedCsv) {
  const std::string in = File("bad.csv", "a,b\n1,2\n3,4,5\n");
  const Outcome r = Tool({"import", in, "-o", Path("bad.psm")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "psmtool: " + in + ": line 3: 3 fields where the header row has 2\n");
}

TEST_F(PsmtoolTest, PlotWritesAnSvgPerGroup) {
  const std::string svg = Path("p.svg");
  const Outcome r = Tool(
      {"plot", kExample, "-o", svg, "--width", "700", "--height", "300", "--layout", "shared"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto root = test::ParseXml(ReadFile(svg));
  EXPECT_EQ(root->Attribute("width"), "700");
  std::vector<std::string> texts;
  for (const auto* t : root->All("text")) texts.push_back(t->text);
  // Whole texts are compared, so V has to stand on its own besides being part of the channel
  // names.
  for (const char* s : {"Run1", "A [V]", "B [V]", "Time", "V"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
  // One line is drawn for each of the two channels.
  EXPECT_EQ(root->All("polyline").size(), 2u);

  const Outcome bad = Tool({"plot", kExample, "-o", svg, "--channel", "Z"});
  EXPECT_EQ(bad.status, 1);
}

// A long channel: the picture stays small, and the plot costs little more
// than reading the values.
TEST_F(PsmtoolTest, PlotOfALongChannelStaysSmall) {
  std::string csv = "wave\n";
  // The small sawtooth, which repeats after 13 values, makes neighbouring samples jump, so the
  // curve is not smooth within a pixel column.
  for (int i = 0; i < 300000; ++i) csv += Shortest(std::sin(i * 1e-3) + (i % 13) * 0.01) + "\n";
  const std::string in = File("long.csv", csv), psm = Path("long.psm"), svg = Path("long.svg");
  ASSERT_EQ(Tool({"import", in, "-o", psm, "--dx", "0.001"}).status, 0);
  const Outcome r = Tool({"plot", psm, "-o", svg});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadFile(svg);
  // Even at one byte per sample, 300000 samples would exceed this limit fivefold, so it can be met
  // only if the points are reduced.
  EXPECT_LT(text.size(), 60000u);
  const auto root = test::ParseXml(text);
  // The series has no gaps, so the reduction must not split it into several lines.
  EXPECT_EQ(root->All("polyline").size(), 1u);
}

// The worked example with a second segment: one channel C of 3 samples,
// the middle one empty (NaN), X from 10 in steps of 2.
std::string TwoGroups() {
  // The name Run2 occurs only in the Comment cell of the first data row, and that is where the
  // group gets it from.
  return ReadFile(kExample) +
         "\r\nChannels\t1\t\r\nSamples\t3\t\r\nDate\t2024/03/05\t\r\nTime\t14:08:00.000\t\r\n"
         "Y_Unit_Label\tdegC\t\r\nX_Dimension\tDepth\t\r\nX0\t10\t\r\nDelta_X\t2\t\r\n"
         "***End_of_Header***\r\nX_Value\tC\tComment\r\n10\t7\tRun2\r\n12\t\t\r\n14\t9\t\r\n";
}

TEST_F(PsmtoolTest, SeveralGroups) {
  const std::string file = File("two.psm", TwoGroups());
  const Outcome info = Tool({"info", file});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Group 1: Run2 (1 channel)"), std::string::npos) << info.out;

  // A group can be chosen by its index or, as below, by its name. The gap in the middle row stays
  // an empty cell here.
  EXPECT_EQ(Tool({"dump", file, "--group", "1"}).out, "Depth\tC\n10\t7\n12\t\n14\t9\n");
  // With a single CSV column the gap is written as two quotes, since a blank line would not be a
  // record with one empty field.
  EXPECT_EQ(Tool({"dump", file, "--group", "Run2", "--format", "csv", "--time", "none"}).out,
            "C\n7\n\"\"\n9\n");
  EXPECT_EQ(Tool({"dump", file, "--time", "none"}).out,
            "A\tB\n1.5\t-2\n1.75\t-2.25\n");  // the first group

  // One target name cannot serve two groups, so each group name is added before the extension.
  const Outcome exported = Tool({"export", file, "-o", Path("two.csv"), "--time", "none"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, Path("two_Run1.csv") + "\n" + Path("two_Run2.csv") + "\n");
  EXPECT_EQ(ReadFile(Path("two_Run2.csv")), "C\n7\n\"\"\n9\n");

  // B is only in the first group, C only in the second: one panel each.
  const std::string svg = Path("two.svg");
  // A channel has to exist in just one of the groups; the group without it is no error.
  ASSERT_EQ(
      Tool({"plot", file, "-o", svg, "--channel", "B", "--channel", "C", "--layout", "shared"})
          .status,
      0);
  const auto root = test::ParseXml(ReadFile(svg));
  std::vector<std::string> texts;
  for (const auto* t : root->All("text")) texts.push_back(t->text);
  for (const char* s : {"Run1", "Run2", "B [V]", "C [degC]", "Time", "Depth", "degC"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
  // Channel A was not asked for and must not show up beside B.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "A [V]"), texts.end());
  EXPECT_EQ(root->All("circle").size(), 2u);  // 7 and 9 stand alone beside the gap
  // The same file is written again, now with one group and so a single clip path.
  ASSERT_EQ(Tool({"plot", file, "-o", svg, "--group", "Run2"}).status, 0);
  EXPECT_EQ(test::ParseXml(ReadFile(svg))->All("clipPath").size(), 1u);
}

TEST_F(PsmtoolTest, ProbeFindsThePluginNextToTheProgram) {
  const Outcome r = Tool({"probe"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The report has to begin with the line on loading, before the result of DriverInit.
  EXPECT_EQ(r.out.rfind("loaded        ", 0), 0u);
  EXPECT_NE(r.out.find("DriverInit 1  code 0"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace psmtool
