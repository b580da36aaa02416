// The SVG plot builder: well-formed XML with one panel per group, a legend
// naming channels and units in their line colours, axes with nice ticks and
// the X quantity, and a size that does not grow with the number of values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/SvgPlot.h"
#include "tools/psmtool/support/XmlDocument.h"

namespace psmtool {
namespace {

using test::ParseXml;
using test::XmlElement;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void Feed(IValueSink& sink, const std::vector<double>& values) {
  sink.Put(values.data(), values.size());
}

// With the defaults, four values lie at 0, 0.5, 1 and 1.5 seconds.
SeriesInfo Info(std::string name, std::string unit, uint64_t count, double x0 = 0,
                double dx = 0.5) {
  SeriesInfo s;
  s.name = std::move(name);
  s.unit = std::move(unit);
  s.count = count;
  s.x0 = x0;
  s.deltaX = dx;
  s.xName = "Time";
  s.xUnit = "s";
  return s;
}

std::string Render(SvgPlot& plot) {
  std::ostringstream out;
  plot.Write(out);
  return out.str();
}

std::vector<std::string> Texts(const XmlElement& root) {
  std::vector<std::string> out;
  for (const auto* t : root.All("text")) out.push_back(t->text);
  return out;
}

// Compares whole texts, so a tick labelled 20 does not pass for 2.
bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// Two groups as a file of two segments would give.
std::string TwoPanels() {
  SvgPlot plot(800, 600);
  plot.SetTitle("demo <&> file");
  const size_t p0 = plot.AddPanel("Run1");
  Feed(plot.AddSeries(p0, Info("A", "V", 4)), {1.5, 1.75, 1.25, 2});
  Feed(plot.AddSeries(p0, Info("B", "V", 4)), {-2, -2.25, kNaN, -1});
  const size_t p1 = plot.AddPanel("Run <2>");
  // The degree sign is split from the C because C is a hex digit and would be taken into the
  // escape before it.
  Feed(plot.AddSeries(p1, Info("Temp",
                               "\xC2\xB0"
                               "C",
                               3, 100, 10)),
       {20, 21, 19});
  return Render(plot);
}

TEST(SvgPlot, IsWellFormedWithTheExpectedElements) {
  const std::string svg = TwoPanels();
  const auto root = ParseXml(svg);
  EXPECT_EQ(root->name, "svg");
  EXPECT_EQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root->Attribute("width"), "800");
  EXPECT_EQ(root->Attribute("height"), "600");
  EXPECT_EQ(root->Attribute("viewBox"), "0 0 800 600");
  ASSERT_EQ(root->All("title").size(), 1u);
  // The reader resolves entities, so the raw title comes back only if the builder escaped it; a
  // bare '<' or '&' would already have made ParseXml throw.
  EXPECT_EQ(root->All("title")[0]->text, "demo <&> file");

  const auto panels = root->All("g");
  size_t panelCount = 0;
  // Groups of other classes, such as the legend, are in this list too, so the class decides; each
  // match adds 1.
  for (const auto* g : panels) panelCount += g->Attribute("class") == "panel";
  EXPECT_EQ(panelCount, 2u);
  EXPECT_EQ(root->All("clipPath").size(), 2u);

  const auto texts = Texts(*root);
  EXPECT_TRUE(Has(texts, "Run1"));
  EXPECT_TRUE(Has(texts, "Run <2>"));
  EXPECT_TRUE(Has(texts, "A [V]"));
  EXPECT_TRUE(Has(texts, "B [V]"));
  EXPECT_TRUE(Has(texts,
                  "Temp [\xC2\xB0"
                  "C]"));
  EXPECT_TRUE(Has(texts, "Time [s]"));  // X axis of both panels
  EXPECT_TRUE(Has(texts, "V"));         // Y axis of the first
  EXPECT_TRUE(Has(texts,
                  "\xC2\xB0"
                  "C"));
  // Ticks: the first panel's X runs 0 to 1.5, its Y covers -2.25 to 2 on
  // whole steps; the second's X runs 100 to 120.
  EXPECT_TRUE(Has(texts, "0.0") && Has(texts, "1.5"));
  EXPECT_TRUE(Has(texts, "-3") && Has(texts, "2"));
  EXPECT_TRUE(Has(texts, "100") && Has(texts, "120"));
}

TEST(SvgPlot, EachChannelOfAPanelHasItsOwnColourInLineAndLegend) {
  SvgPlot plot(600, 300);
  const size_t p = plot.AddPanel("G");
  // Two values for each channel make a line rather than a lone dot, so there is a stroke to
  // compare.
  for (int i = 0; i < 3; ++i)
    Feed(plot.AddSeries(p, Info("c" + std::to_string(i), "", 2)), {0, 1.0 * i});
  const auto root = ParseXml(Render(plot));
  std::set<std::string> lineColours;
  for (const auto* l : root->All("polyline")) lineColours.insert(l->Attribute("stroke"));
  EXPECT_EQ(lineColours.size(), 3u);
  const XmlElement* legend = nullptr;
  for (const auto* g : root->All("g"))
    if (g->Attribute("class") == "legend") legend = g;
  // Stops the test here if no legend was found, before the pointer is used.
  ASSERT_NE(legend, nullptr);
  std::set<std::string> swatches;
  for (const auto* l : legend->All("line")) swatches.insert(l->Attribute("stroke"));
  // Equal sets show that the legend uses the very colours of the lines; with three line colours
  // above, no two channels share one.
  EXPECT_EQ(swatches, lineColours);
  // With an empty unit the legend shows the bare name, without brackets.
  EXPECT_EQ(Texts(*legend), (std::vector<std::string>{"c0", "c1", "c2"}));
}

TEST(SvgPlot, GapsSplitTheLineAndLoneValuesAreDots) {
  SvgPlot plot(600, 300);
  const size_t p = plot.AddPanel("G");
  // The two NaN values leave the runs 1 2, then 3, then 4 5 6.
  Feed(plot.AddSeries(p, Info("s", "", 8)), {1, 2, kNaN, 3, kNaN, 4, 5, 6});
  const auto root = ParseXml(Render(plot));
  EXPECT_EQ(root->All("polyline").size(), 2u);  // 1-2 and 4-6
  EXPECT_EQ(root->All("circle").size(), 1u);    // 3 alone
}

TEST(SvgPlot, PointsLieInsideThePlotArea) {
  SvgPlot plot(640, 320);
  const size_t p = plot.AddPanel("G");
  std::vector<double> v(5000);
  // The argument runs to about 50 radians, several full waves, so Y covers nearly all of -4 to 10.
  // X runs from -20 to 29.99.
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(i * 0.01) * 7 + 3;
  Feed(plot.AddSeries(p, Info("s", "", v.size(), -20, 0.01)), v);
  const auto root = ParseXml(Render(plot));
  // The frame of the plot area: the last rect of the panel.
  const XmlElement* frame = nullptr;
  // The stroke colour tells the frame from other rectangles, and the last match is kept.
  for (const auto* r : root->All("rect"))
    if (r->Attribute("stroke") == "#333") frame = r;
  ASSERT_NE(frame, nullptr);
  const double left = std::stod(frame->Attribute("x")), top = std::stod(frame->Attribute("y"));
  const double right = left + std::stod(frame->Attribute("width"));
  const double bottom = top + std::stod(frame->Attribute("height"));
  const auto lines = root->All("polyline");
  ASSERT_EQ(lines.size(), 1u);
  std::istringstream points(lines[0]->Attribute("points"));
  std::string pair;
  size_t n = 0;
  // The starting extremes lie far outside a picture of 640 by 320, so the first point replaces all
  // four.
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  while (points >> pair) {
    const size_t comma = pair.find(',');
    const double x = *ParseNumber(pair.substr(0, comma)), y = *ParseNumber(pair.substr(comma + 1));
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
    ++n;
  }
  // The bound follows from the plot's columns and not from the 5000 values fed.
  EXPECT_LE(n, 2u * plot.Columns());
  // The data spans the plot area but for a small margin on each side.
  const double width = right - left, height = bottom - top;
  // At each side the X margin must be between 1 and 2 percent of the width. Y is held less
  // tightly: inside the frame and over more than half of its height, since its axis may reach past
  // the data to a tick.
  EXPECT_GT(minX, left + 0.01 * width);
  EXPECT_LT(minX, left + 0.02 * width);
  EXPECT_LT(maxX, right - 0.01 * width);
  EXPECT_GT(maxX, right - 0.02 * width);
  EXPECT_GT(minY, top);
  EXPECT_LT(maxY, bottom);
  EXPECT_GT(maxY - minY, 0.5 * height);
}

TEST(SvgPlot, SizeDoesNotGrowWithTheNumberOfValues) {
  auto size = [](size_t n) {
    SvgPlot plot(1000, 400);
    const size_t p = plot.AddPanel("G");
    IValueSink& sink = plot.AddSeries(p, Info("noise", "V", n, 0, 1e-3));
    std::vector<double> chunk(1 << 16);
    uint64_t state = 1;
    for (size_t done = 0; done < n; done += chunk.size()) {
      // Trims the last chunk: 100,000 values are one chunk of 65,536 and one of 34,464. The loop
      // counter then overshoots n, which ends the loop.
      const size_t k = std::min(chunk.size(), n - done);
      for (size_t i = 0; i < k; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, and the fixed start gives the same noise on each
        // run.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so values
        // are at least 0 and below 1.
        chunk[i] = static_cast<double>(state >> 11) / 9007199254740992.0;
      }
      sink.Put(chunk.data(), k);
    }
    const std::string svg = Render(plot);
    // The tree is dropped; the call is there to throw if the output is not well-formed.
    ParseXml(svg);
    return svg.size();
  };
  const size_t small = size(100'000);
  const size_t large = size(4'000'000);
  EXPECT_LT(large, 80'000u);
  // Forty times as many values may add less than a fifth to the size.
  EXPECT_LT(large, small * 1.2);
}

TEST(SvgPlot, EmptyPanelsAndOddNamesStayDrawable) {
  SvgPlot plot(50, 50);  // below the minimum: made larger
  const size_t empty = plot.AddPanel("");
  (void)empty;
  const size_t p = plot.AddPanel("nan only");
  // A lone B0 byte is not valid UTF-8 and the character 01 is not allowed in XML 1.0, so each must
  // come out as the replacement character U+FFFD, while '<' and '>' survive by escaping.
  Feed(plot.AddSeries(p, Info("bad \xB0 <name>", "\x01", 2)), {kNaN, kNaN});
  const size_t q = plot.AddPanel("one value");
  Feed(plot.AddSeries(q, Info("one", "", 1, 5)), {42});
  const auto root = ParseXml(Render(plot));
  EXPECT_EQ(root->Attribute("width"), std::to_string(SvgPlot::kMinWidth));
  const auto texts = Texts(*root);
  // One text for the panel without channels and one for the panel of NaN. The legend entry that
  // ends in "(no values)" is a longer text and does not count.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "no values"), 2);
  EXPECT_TRUE(Has(texts, "bad \xEF\xBF\xBD <name> [\xEF\xBF\xBD] (no values)"));
  EXPECT_EQ(root->All("circle").size(), 1u);  // the single value
}

// Renders a plot to PNG with rsvg-convert: the picture must come out, with
// the size asked for. PSMTOOL_KEEP_PLOT=1 keeps it in the temporary folder
// (psmtool_svg_test/) for a look.
TEST(SvgPlot, RendersWithRsvgConvert) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is not installed";
  const auto dir = std::filesystem::temp_directory_path() / "psmtool_svg_test";
  std::filesystem::create_directories(dir);
  const auto svgPath = dir / "plot.svg", pngPath = dir / "plot.png";
  {
    SvgPlot plot(900, 640);
    plot.SetTitle("rendering check");
    const size_t p0 = plot.AddPanel("Run1");
    std::vector<double> a(200000), b(200000);
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = std::sin(i * 2e-4) * 3 + 0.3 * std::sin(i * 0.05);
      // A gap of 2000 values opens each stretch of 40,000, so this channel has five gaps, the
      // first at its very start.
      b[i] = i % 40000 < 2000 ? kNaN : std::cos(i * 1e-4) * 2 - 1;
    }
    Feed(plot.AddSeries(p0, Info("Speed", "m/s", a.size(), 0, 1e-3)), a);
    Feed(plot.AddSeries(p0, Info("Force", "kN", b.size(), 0, 1e-3)), b);
    const size_t p1 = plot.AddPanel("Run2");
    // Twelve values from 1e6 in steps of 2.5e5 end at 3.75e6, which puts large numbers on the X
    // axis.
    Feed(plot.AddSeries(p1, Info("Temp",
                                 "\xC2\xB0"
                                 "C",
                                 12, 1e6, 2.5e5)),
         {20, 21, 23, 22, 25, 24, 26, 27, 26, 28, 30, 29});
    // The stream closes with the enclosing block, so the file is complete before the converter
    // reads it.
    std::ofstream out(svgPath);
    plot.Write(out);
  }
  const std::string command =
      "rsvg-convert -o '" + pngPath.string() + "' '" + svgPath.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream png(pngPath, std::ios::binary);
  // A PNG starts with an 8-byte signature, then the length and type of the header chunk, 4 bytes
  // each. The width follows at offset 16 and the height at 20, so 24 bytes are enough.
  char header[24];
  ASSERT_TRUE(png.read(header, sizeof header));
  EXPECT_EQ(std::string(header + 1, 3), "PNG");
  // PNG numbers have the high byte first. The casts prevent sign extension: 900 is 00 00 03 84,
  // and 84 would be negative in a signed char.
  auto be32 = [&](int at) {
    return (static_cast<unsigned char>(header[at]) << 24) |
           (static_cast<unsigned char>(header[at + 1]) << 16) |
           (static_cast<unsigned char>(header[at + 2]) << 8) |
           static_cast<unsigned char>(header[at + 3]);
  };
  EXPECT_EQ(be32(16), 900);
  EXPECT_EQ(be32(20), 640);
  // Closed before the folder is removed, since some platforms do not delete an open file.
  png.close();
  if (!std::getenv("PSMTOOL_KEEP_PLOT")) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace psmtool
