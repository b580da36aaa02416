// plot as a user runs it: panels by unit over one X axis, X channels never
// drawn as series, many channels with a legend beside the plot, the X range
// asked for, and output by extension.
#include <filesystem>

#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/support/ToolRun.h"
#include "tools/psmtool/support/XmlDocument.h"

namespace psmtool {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The tests have plot write SVG to standard output, parse it and judge the drawing by its
// elements: groups of class "panel" are counted, and labels are collected as texts, either all of
// them or those of one class. The texts come in document order, so comparing whole lists also
// checks the order of panels and legend entries. Other cases look only at the exit status and the
// message, or at the first bytes of a written image.
std::vector<std::string> TextsOf(const XmlElement& root, const std::string& cls = "") {
  std::vector<std::string> out;
  for (const auto* t : root.All("text"))
    if (cls.empty() || t->Attribute("class") == cls) out.push_back(t->text);
  return out;
}

// The whole text must be equal; a label that merely contains t does not count.
bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

class Plot : public ToolTest {};

TEST_F(Plot, OnePanelPerUnitOverOneTimeAxis) {
  const std::string engine = kExamples + "engine-run.psm";
  const Outcome r = Tool({"plot", engine, "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists("-"));
  const auto root = ParseXml(r.out);
  size_t panels = 0;
  // The comparison yields 0 or 1, so the sum is the number of panels.
  for (const auto* g : root->All("g")) panels += g->Attribute("class") == "panel";
  EXPECT_EQ(panels, 4u);
  const auto texts = TextsOf(*root);
  for (const char* s :
       {"rpm", "N*m", "m/s^2", "degC", "Speed [rpm]", "Oil temperature [degC]", "engine-run.psm"})
    EXPECT_TRUE(Has(texts, s)) << s;
  // One X axis: labelled once, under the lowest panel.
  EXPECT_EQ(TextsOf(*root, "x-label"), std::vector<std::string>{"Time [s]"});
  EXPECT_EQ(TextsOf(*root, "y-label"), (std::vector<std::string>{"rpm", "N*m", "m/s^2", "degC"}));
}

// The example has two groups with three channels in all, each with its own unit. That gives 2
// panels with one for each group, and 3 both by channel and by unit.
TEST_F(Plot, Layouts) {
  const std::string two = kExamples + "two-segments.psm";
  const struct {
    std::vector<std::string> args;
    size_t panels;
    std::vector<std::string> texts;
  } cases[] = {
      {{"--layout", "shared"}, 2, {"Warm-up", "Load"}},
      {{"--layout", "per-channel"}, 3, {}},
      {{}, 3, {"V", "A", "degC"}},  // by unit: Voltage, Current, Temperature
      {{"--title", "Bench 3"}, 3, {"Bench 3"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"plot", two, "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = Tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto root = ParseXml(r.out);
    size_t panels = 0;
    for (const auto* g : root->All("g")) panels += g->Attribute("class") == "panel";
    EXPECT_EQ(panels, c.panels) << c.args.size();
    for (const auto& t : c.texts) EXPECT_TRUE(Has(TextsOf(*root), t)) << t;
  }
}

// --display-x stands before the subcommand and makes Time selectable as a channel. It must still
// be neither drawn nor listed in the legend.
TEST_F(Plot, XChannelsAreTheAxisNotASeries) {
  const Outcome r = Tool({"--display-x", "plot", kExample, "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto root = ParseXml(r.out);
  EXPECT_EQ(root->All("polyline").size(), 2u);  // A and B, not Time
  for (const auto* g : root->All("g")) {
    if (g->Attribute("class") == "legend") {
      EXPECT_EQ(TextsOf(*g), (std::vector<std::string>{"A [V]", "B [V]"}));
    }
  }
  // With Time as the only channel asked for there is nothing to draw, which is an error, not an
  // empty plot.
  EXPECT_EQ(Tool({"--display-x", "plot", kExample, "-o", "-", "--channel", "Time"}).status, 1);
}

TEST_F(Plot, ManyChannelsKeepTheLegendOffTheValues) {
  std::string csv;
  // The headings run from c0 to c999 and carry no units.
  for (int c = 0; c < 1000; ++c) {
    csv += c ? ",c" : "c";
    csv += std::to_string(c);
  }
  csv += '\n';
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 1000; ++c) {
      if (c) csv += ',';
      // Adding the row number to the column number gives each channel a line of its own: c5 runs
      // 5, 6, 7.
      csv += std::to_string(c + r);
    }
    csv += '\n';
  }
  const std::string psm = Path("wide.psm");
  ASSERT_EQ(Tool({"import", File("wide.csv", csv), "-o", psm}).status, 0);
  const Outcome r = Tool({"plot", psm, "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto root = ParseXml(r.out);
  // The plot area is the framed rect; every legend text lies right of it.
  double plotRight = 0;
  for (const auto* rect : root->All("rect"))
    if (rect->Attribute("stroke") == "#333")
      plotRight = *ParseNumber(rect->Attribute("x")) + *ParseNumber(rect->Attribute("width"));
  // If no framed rect were found, plotRight would stay 0 and the legend checks below would prove
  // nothing.
  ASSERT_GT(plotRight, 0);
  bool more = false;
  size_t entries = 0;
  for (const auto* g : root->All("g")) {
    if (g->Attribute("class") != "legend") continue;
    for (const auto* t : g->All("text")) {
      // The closing " more" text is counted as well, so fewer than 100 legend texts stand for the
      // 1000 channels.
      ++entries;
      EXPECT_GT(*ParseNumber(t->Attribute("x")), plotRight) << t->text;
      more = more || t->text.find(" more") != std::string::npos;
    }
  }
  EXPECT_TRUE(more);
  EXPECT_LT(entries, 100u);
  // One panel for each channel would make 1000, above the limit of 64; this is refused with a
  // message and not cut down.
  const Outcome panels = Tool({"plot", psm, "-o", "-", "--layout", "per-channel"});
  EXPECT_EQ(panels.status, 1);
  EXPECT_NE(panels.err.find("makes 1000 panels, more than 64"), std::string::npos) << panels.err;
  EXPECT_GT(plotRight, 960 / 2.0);  // most of the width stays the plot's
}

TEST_F(Plot, TheXRangeAskedFor) {
  const Outcome r =
      Tool({"plot", kExamples + "engine-run.psm", "-o", "-", "--from", "10", "--to", "12"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto root = ParseXml(r.out);
  // Tick labels of the X axis lie in the range.
  size_t ticks = 0;
  for (const auto* t : root->All("text"))
    if (t->Attribute("text-anchor") == "middle" && t->Attribute("class").empty() &&
        ParseNumber(t->text)) {
      // The condition above has already parsed this text, so the result can be dereferenced. Only
      // middle-anchored texts without a class that read as numbers get here.
      const double x = *ParseNumber(t->text);
      // Texts at the height of the last text in the document are left out of the count.
      if (t->Attribute("y") == root->All("text").back()->Attribute("y")) continue;
      ticks += x >= 10 && x <= 12;
    }
  EXPECT_GE(ticks, 3u);
  RunCases({
      {{"plot", kExample, "-o", "-", "--from", "2", "--to", "1"},
       1,
       {},
       {"--from must lie below --to"}},
      {{"plot", kExample, "-o", "-", "--from", "x"}, 1, {}, {"--from takes a number"}},
      {{"plot", kExample, "-o", "@run.txt"}, 1, {}, {"plot writes .svg, .png or .pdf files"}},
      {{"plot", kExample, "-o", "@run.png"}, 0, {}, {}},
      {{"plot", kExample, "-o", "@run.PDF"}, 0, {}, {}},
  });
  // A PNG file starts with a byte that is not text, and the letters follow it, so the comparison
  // starts at index 1.
  EXPECT_EQ(ReadFile(Path("run.png")).substr(1, 3), "PNG");
  // The extension is recognised in capitals too, and the name is kept as it was given.
  EXPECT_EQ(ReadFile(Path("run.PDF")).substr(0, 5), "%PDF-");
  // A refused extension must not leave a file behind.
  EXPECT_FALSE(fs::exists(Path("run.txt")));
}

}  // namespace
}  // namespace psmtool
