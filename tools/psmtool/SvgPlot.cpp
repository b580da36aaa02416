/*
 * Draws series of values as line plots in panels stacked in one SVG picture. A caller adds a
 * panel, adds series to it by the panel's index, feeds each series through the sink it gets back,
 * and calls Write last. The sinks thin the values out to what the plot width can show while they
 * arrive, so Write works from the reduced points. Write settles the X range and the height of the
 * panels, and then each panel lays out its legend, scales and ticks before it emits any markup.
 */
#include "tools/psmtool/SvgPlot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tools/psmtool/NiceTicks.h"
#include "tools/psmtool/RefusalReason.h"
#include "tools/psmtool/TablePrinter.h"
#include "tools/psmtool/XmlText.h"

namespace psmtool {

namespace {

// Margins around a panel's plot area, fonts, the legend's rows.
constexpr double kLeft = 80;
constexpr double kRight = 24;
constexpr double kBottom = 48;
constexpr double kTitleFont = 14;
constexpr double kLegendFont = 12;
constexpr double kTickFont = 11;
constexpr double kLabelFont = 12;
constexpr double kCharWidth = 0.6;  // average advance of sans-serif, of the font size
constexpr double kLegendRow = 18;
constexpr double kSwatch = 18;
constexpr double kPictureTitle = 32;
constexpr double kPictureTitleFont = 16;
// The legend goes beside the plot when it would take more rows than this
// above it, in columns of at most this width.
constexpr int kLegendRowsAbove = 2;
constexpr double kLegendColumnWidth = 190;

constexpr const char* kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// A pixel coordinate with one decimal, without a trailing ".0".
void AppendCoord(std::string& out, double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
  std::string_view s(text, r.ptr - text);
  // 12.0 becomes "12", and -0.04 is rounded to "-0.0", cut to "-0" and then written as "0".
  if (s.size() > 2 && s.substr(s.size() - 2) == ".0") s.remove_suffix(2);
  if (s == "-0") s = "0";
  out += s;
}

std::string Coord(double v) {
  std::string out;
  AppendCoord(out, v);
  return out;
}

// An estimate, as no font is measured here: 10 characters at size 12 count as 10 * 12 * 0.6 = 72
// pixels.
double TextWidth(const std::string& text, double font) {
  return static_cast<double>(TablePrinter::Width(text)) * font * kCharWidth;
}

std::string WithUnit(const std::string& name, const std::string& unit) {
  return unit.empty() ? name : name + " [" + unit + "]";
}

// Keeps the order of first appearance and skips empty texts: "V", "", "A", "V" gives "V, A".
std::string JoinDistinct(const std::vector<std::string>& texts) {
  std::vector<std::string> seen;
  std::string out;
  for (const auto& t : texts) {
    if (t.empty() || std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
    seen.push_back(t);
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

// A range of one value made wide enough to draw.
void Widen(double& lo, double& hi) {
  // Scale divides by hi - lo, so the two must differ. 200 to 200 becomes 190 to 210, and 0 to 0
  // becomes -0.5 to 0.5; the absolute value keeps lo below hi for negative values too.
  if (lo < hi) return;
  const double d = lo != 0 ? std::abs(lo) * 0.05 : 0.5;
  lo -= d;
  hi += d;
}

// Maps lo to `from` and hi to `to` in a straight line. `from` may be the larger one: with 0 to 10
// mapped to 300 to 100, the value 5 lands at 200.
struct Scale {
  double lo, hi, from, to;
  double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

}  // namespace

// A size below the minimum is raised without notice, so width_ and height_ can differ from what
// was asked for.
SvgPlot::SvgPlot(int width, int height)
    : width_(std::max(width, kMinWidth)), height_(std::max(height, kMinHeight)) {}

// The colours repeat after ten, so series 10 looks like series 0.
const char* SvgPlot::Colour(size_t i) {
  return kColours[i % std::size(kColours)];
}

// The width of the plot area without a legend beside it: 896 for a picture 1000 wide. Whether the
// legend goes there is known only in WritePanel, after the values have been thinned out.
uint32_t SvgPlot::Columns() const {
  return static_cast<uint32_t>(std::max(1.0, width_ - kLeft - kRight));
}

size_t SvgPlot::AddPanel(std::string title) {
  panels_.push_back({std::move(title), {}});
  return panels_.size() - 1;
}

IValueSink& SvgPlot::AddSeries(size_t panel, SeriesInfo info) {
  // Taken out first, because info is moved from in the next statement.
  const uint64_t count = info.count;
  Series s{std::move(info), std::make_unique<MinMaxDecimator>(count, Columns())};
  // at() throws std::out_of_range for a panel that was not added.
  panels_.at(panel).series.push_back(std::move(s));
  // The sink is a heap object owned by the series, so the reference stays valid when later panels
  // or series make the vectors grow.
  return *panels_[panel].series.back().values;
}

void SvgPlot::Write(std::ostream& out) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width_ << "\" height=\"" << height_
      << "\" viewBox=\"0 0 " << width_ << ' ' << height_ << "\" font-family=\"sans-serif\">\n";
  if (!title_.empty()) out << "<title>" << XmlEscaped(title_) << "</title>\n";
  out << "<rect width=\"" << width_ << "\" height=\"" << height_ << "\" fill=\"white\"/>\n";
  double top = 0;
  if (!title_.empty()) {
    out << "<text class=\"title\" x=\"" << Coord(width_ / 2.0) << "\" y=\"22\" font-size=\""
        << kPictureTitleFont << "\" font-weight=\"bold\" text-anchor=\"middle\">"
        << XmlEscaped(title_) << "</text>\n";
    top = kPictureTitle;
  }
  // One X axis only for series of one X quantity and unit.
  bool share = sharedX_;
  // Each series is compared with the first one of the whole picture; a single different X name or
  // unit gives every panel its own axis.
  const SeriesInfo* firstSeries = nullptr;
  for (const auto& p : panels_)
    for (const auto& s : p.series) {
      if (!firstSeries) firstSeries = &s.info;
      if (s.info.xName != firstSeries->xName || s.info.xUnit != firstSeries->xUnit) share = false;
    }
  std::optional<Range> shared;
  // A fixed range holds for all panels, even those with different X quantities; `share` still
  // decides whether the labels appear at each panel or at the last one only.
  if (fixedX_) {
    shared = Range{xFrom_, xTo_};
  } else if (share) {
    // Panels without values add nothing. If no panel has any, `shared` stays empty and WritePanel
    // falls back to 0 to 1.
    for (const auto& p : panels_)
      if (const auto r = XRange(p))
        shared = shared ? Range{std::min(shared->lo, r->lo), std::max(shared->hi, r->hi)} : *r;
  }
  // With a title, a height of 632 and two panels, each gets (632 - 32) / 2 = 300.
  const double panelHeight =
      panels_.empty() ? height_ - top : (height_ - top) / static_cast<double>(panels_.size());
  for (size_t i = 0; i < panels_.size(); ++i)
    WritePanel(out, i, panels_[i], top + i * panelHeight, panelHeight,
               shared ? shared : XRange(panels_[i]), !share || i + 1 == panels_.size());
  out << "</svg>\n";
}

std::optional<SvgPlot::Range> SvgPlot::XRange(const Panel& panel) const {
  std::optional<Range> r;
  for (const auto& s : panel.series) {
    // The larger of the announced and the received number, so that values beyond the announced
    // count still lie inside the range.
    const uint64_t n = std::max(s.info.count, s.values->Received());
    if (n == 0) continue;
    const double a = s.info.x0;
    const double b = s.info.x0 + static_cast<double>(n - 1) * s.info.deltaX;
    // deltaX can be negative, hence the min and max of both ends: x0 10, deltaX -2 and 6 values
    // give 0 to 10.
    r = r ? Range{std::min({r->lo, a, b}), std::max({r->hi, a, b})}
          : Range{std::min(a, b), std::max(a, b)};
  }
  return r;
}

// The order of the steps matters. The legend comes first, since its place fixes plotTop and
// plotRight; the plot size then limits the number of ticks, and the scales need the final ranges.
// Only after that is markup written. Without xRange the X axis runs from 0 to 1, and without
// finite values so does Y, each with its margin.
void SvgPlot::WritePanel(std::ostream& out, size_t index, Panel& panel, double top, double height,
                         std::optional<Range> xRange, bool xLabels) {
  const double plotLeft = kLeft;
  double plotRight = width_ - kRight;

  // The legend: entries side by side, wrapped into rows below the title; when
  // that takes too many rows, in columns beside the plot, as many as fit in
  // a third of the width, the last entry saying how many more there are.
  struct Entry {
    std::string text;
    double x;
    double y;
    size_t series;  // its colour; none for "+N more"
  };
  std::vector<Entry> legend;
  double x = plotLeft;
  int row = 0;
  std::vector<std::string> texts;
  for (auto& s : panel.series) {
    std::string text = WithUnit(s.info.name, s.info.unit);
    if (!s.values->HasFinite()) text += " (no values)";
    // Swatch, gap, text and the space to the next entry: a name of 7 characters takes 18 + 6 +
    // 50.4 + 16 = 90.4.
    const double w = kSwatch + 6 + TextWidth(text, kLegendFont) + 16;
    // An entry at the start of a row is never wrapped, however wide, as that would only leave an
    // empty row.
    if (x > plotLeft && x + w > plotRight) {
      x = plotLeft;
      ++row;
    }
    legend.push_back({text, x, top + 44 + row * kLegendRow, legend.size()});
    texts.push_back(std::move(text));
    x += w;
  }
  // `row` is the index of the last row, so a third row moves the legend beside the plot. With two
  // rows the text baselines lie 44 and 62 below `top`, and the plot starts at 72.
  const bool beside = row + 1 > kLegendRowsAbove;
  const int rows = legend.empty() || beside ? 0 : row + 1;
  const double plotTop = top + 32 + rows * kLegendRow + 4;
  const double bottom = xLabels ? kBottom : 14;
  // The lower limit of 20 keeps plotHeight positive in a very low panel; the conversions to size_t
  // and the Y scale below rely on that.
  const double plotBottom = std::max(top + height - bottom, plotTop + 20);
  const double plotHeight = plotBottom - plotTop;
  if (beside) {
    legend.clear();
    // Example: a plot 200 high holds 11 entries per column. 25 series would need 3 columns, but a
    // third of a width of 1200 has room for 2, so there are 22 places: 21 names and "+4 more".
    const size_t perColumn = std::max<size_t>(1, static_cast<size_t>(plotHeight / kLegendRow));
    const size_t maxColumns =
        std::max<size_t>(1, static_cast<size_t>((width_ / 3.0) / kLegendColumnWidth));
    const size_t columns = std::min(maxColumns, (texts.size() + perColumn - 1) / perColumn);
    const size_t room = perColumn * columns;
    // When not all names fit, one place is kept for the "+N more" entry.
    const size_t shown = texts.size() <= room ? texts.size() : room - 1;
    plotRight = width_ - kRight - columns * kLegendColumnWidth;
    // (190 - 18 - 16) / 7.2 gives 21 characters; a longer text is cut to 18, which leaves room for
    // the dots.
    const size_t maxChars =
        static_cast<size_t>((kLegendColumnWidth - kSwatch - 16) / (kLegendFont * kCharWidth));
    for (size_t i = 0; i < shown; ++i) {
      std::string text = texts[i];
      if (TablePrinter::Width(text) > maxChars) text = Shortened(text, maxChars - 3);
      // Columns fill from top to bottom: with 11 per column, entry 12 goes to the second row of
      // the second column.
      legend.push_back({std::move(text), plotRight + 12 + (i / perColumn) * kLegendColumnWidth,
                        plotTop + 10 + (i % perColumn) * kLegendRow, i});
    }
    if (shown < texts.size()) {
      std::string more = "+";
      more += std::to_string(texts.size() - shown);
      more += " more";
      legend.push_back({std::move(more), plotRight + 12 + (shown / perColumn) * kLegendColumnWidth,
                        plotTop + 10 + (shown % perColumn) * kLegendRow, SIZE_MAX});
    }
  }
  const double plotWidth = plotRight - plotLeft;

  // Ranges: X as given (from the series' X0, Delta_X and number of values),
  // Y from the values, widened to ticks.
  bool anyValues = false;
  double ylo = 0, yhi = 1, xlo = 0, xhi = 1;
  if (xRange) xlo = xRange->lo, xhi = xRange->hi;
  std::vector<std::string> xNames, units;
  for (auto& s : panel.series) {
    units.push_back(s.info.unit);
    xNames.push_back(s.info.xName.empty() ? "Index" : WithUnit(s.info.xName, s.info.xUnit));
    if (s.values->HasFinite()) {
      // The first series with finite values replaces the default of 0 to 1 instead of being joined
      // with it; otherwise values from 5 to 6 would be drawn on an axis from 0.
      if (!anyValues) ylo = s.values->Min(), yhi = s.values->Max();
      anyValues = true;
      ylo = std::min(ylo, s.values->Min());
      yhi = std::max(yhi, s.values->Max());
    }
  }
  // An infinite or NaN X0 or Delta_X would make every coordinate useless, so the axis falls back
  // to 0 to 1.
  if (!std::isfinite(xlo) || !std::isfinite(xhi)) xlo = 0, xhi = 1;
  Widen(xlo, xhi);
  Widen(ylo, yhi);
  // A margin keeps the first and last values and the extremes off the
  // frame, where lines and dots would hide in it.
  const double xMargin = (xhi - xlo) * 0.015, yMargin = (yhi - ylo) * 0.04;
  xlo -= xMargin, xhi += xMargin;
  ylo -= yMargin, yhi += yMargin;
  // At most about one tick for 36 pixels of height: 10 for a plot 360 high.
  const int maxY = std::max(2, static_cast<int>(plotHeight / 36));
  const AxisTicks yTicks = NiceBounds(ylo, yhi, maxY);
  // As many X ticks as their labels leave room for.
  AxisTicks xTicks;
  // Starts with one tick for 90 pixels and computes the ticks anew with a lower limit until the
  // labels fit, since other ticks have other labels. In a plot 720 wide, 8 labels of 14 characters
  // need 8 * (92.4 + 14) = 851, so 7 is tried next. The loop ends at 2 even if the labels do not
  // fit.
  for (int maxX = std::max(2, static_cast<int>(plotWidth / 90));; --maxX) {
    xTicks = NiceTicks(xlo, xhi, maxX);
    double widest = 0;
    for (const auto& l : xTicks.labels) widest = std::max(widest, TextWidth(l, kTickFont));
    if (maxX <= 2 || (widest + 14) * xTicks.values.size() <= plotWidth) break;
  }
  const Scale sx{xlo, xhi, plotLeft, plotRight};
  // SVG's Y grows downwards, so the lowest value maps to plotBottom.
  const Scale sy{ylo, yhi, plotBottom, plotTop};

  // SVG paints in document order: the values must follow the grid to lie over it, and the frame
  // follows the values.
  out << "<g class=\"panel\">\n";
  out << "<text x=\"" << Coord(plotLeft) << "\" y=\"" << Coord(top + 22) << "\" font-size=\""
      << kTitleFont << "\" font-weight=\"bold\">" << XmlEscaped(panel.title) << "</text>\n";

  // Grid, ticks and their labels.
  out << "<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
  for (double v : yTicks.values)
    out << "<line x1=\"" << Coord(plotLeft) << "\" y1=\"" << Coord(sy(v)) << "\" x2=\""
        << Coord(plotRight) << "\" y2=\"" << Coord(sy(v)) << "\"/>\n";
  for (double v : xTicks.values)
    out << "<line x1=\"" << Coord(sx(v)) << "\" y1=\"" << Coord(plotTop) << "\" x2=\""
        << Coord(sx(v)) << "\" y2=\"" << Coord(plotBottom) << "\"/>\n";
  out << "</g>\n<g stroke=\"#333\" stroke-width=\"1\">\n";
  for (double v : yTicks.values)
    out << "<line x1=\"" << Coord(plotLeft - 4) << "\" y1=\"" << Coord(sy(v)) << "\" x2=\""
        << Coord(plotLeft) << "\" y2=\"" << Coord(sy(v)) << "\"/>\n";
  if (xLabels)
    for (double v : xTicks.values)
      out << "<line x1=\"" << Coord(sx(v)) << "\" y1=\"" << Coord(plotBottom) << "\" x2=\""
          << Coord(sx(v)) << "\" y2=\"" << Coord(plotBottom + 4) << "\"/>\n";
  out << "</g>\n<g font-size=\"" << kTickFont << "\" fill=\"#222\">\n";
  // The added 4 lowers the baseline so that the text stands about centred on its tick.
  for (size_t i = 0; i < yTicks.values.size(); ++i)
    out << "<text x=\"" << Coord(plotLeft - 7) << "\" y=\"" << Coord(sy(yTicks.values[i]) + 4)
        << "\" text-anchor=\"end\">" << XmlEscaped(yTicks.labels[i]) << "</text>\n";
  if (xLabels)
    for (size_t i = 0; i < xTicks.values.size(); ++i)
      out << "<text x=\"" << Coord(sx(xTicks.values[i])) << "\" y=\"" << Coord(plotBottom + 17)
          << "\" text-anchor=\"middle\">" << XmlEscaped(xTicks.labels[i]) << "</text>\n";
  out << "</g>\n";

  // Axis names.
  const std::string xName = xNames.empty() ? "Index" : JoinDistinct(xNames);
  if (xLabels)
    out << "<text class=\"x-label\" x=\"" << Coord(plotLeft + plotWidth / 2) << "\" y=\""
        << Coord(plotBottom + 37) << "\" font-size=\"" << kLabelFont << "\" text-anchor=\"middle\">"
        << XmlEscaped(xName) << "</text>\n";
  const std::string yName = JoinDistinct(units);
  if (!yName.empty()) {
    // The text is turned about its own anchor point, so it stays in place and reads from bottom to
    // top.
    const double mid = plotTop + plotHeight / 2;
    out << "<text class=\"y-label\" x=\"16\" y=\"" << Coord(mid) << "\" font-size=\"" << kLabelFont
        << "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " << Coord(mid) << ")\">"
        << XmlEscaped(yName) << "</text>\n";
  }

  // The values, clipped to the plot area and a margin around it so that
  // lines and dots on its edges show whole.
  const std::string clip = "plot-area-" + std::to_string(index);
  constexpr double kMargin = 3;
  // The id carries the panel's index because ids must be unique in a document; with equal ids,
  // panels would refer to the same clip area.
  out << "<clipPath id=\"" << clip << "\"><rect x=\"" << Coord(plotLeft - kMargin) << "\" y=\""
      << Coord(plotTop - kMargin) << "\" width=\"" << Coord(plotWidth + 2 * kMargin)
      << "\" height=\"" << Coord(plotHeight + 2 * kMargin) << "\"/></clipPath>\n";
  out << "<g clip-path=\"url(#" << clip
      << ")\" fill=\"none\" stroke-width=\"1.2\" stroke-linejoin=\"round\">\n";
  for (size_t i = 0; i < panel.series.size(); ++i) {
    Series& s = panel.series[i];
    const auto& points = s.values->Points();
    const char* colour = Colour(i);
    // Each pass draws one unbroken run. With six points and breakBefore set on point 3, the runs
    // are 0 to 2 and 3 to 5. A mark on the very first point has no effect.
    for (size_t begin = 0; begin < points.size();) {
      size_t end = begin + 1;
      while (end < points.size() && !points[end].breakBefore) ++end;
      // The index is the value's position in the series, not in the thinned-out points, so X stays
      // right where values were dropped.
      auto px = [&](const PlotPoint& p) {
        return sx(s.info.x0 + static_cast<double>(p.index) * s.info.deltaX);
      };
      if (end - begin == 1) {
        // A value alone between gaps: a dot, since a line of one point is
        // not drawn.
        out << "<circle cx=\"" << Coord(px(points[begin])) << "\" cy=\""
            << Coord(sy(points[begin].value)) << "\" r=\"2.2\" fill=\"" << colour
            << "\" stroke=\"none\"/>\n";
      } else {
        std::string line = "<polyline stroke=\"";
        line += colour;
        line += "\" points=\"";
        for (size_t k = begin; k < end; ++k) {
          if (k > begin) line += ' ';
          AppendCoord(line, px(points[k]));
          line += ',';
          AppendCoord(line, sy(points[k].value));
        }
        line += "\"/>\n";
        out << line;
      }
      begin = end;
    }
  }
  out << "</g>\n";
  // Axes and frame are drawn for such a panel too; the note stands in the middle of the empty
  // area.
  if (!anyValues)
    out << "<text x=\"" << Coord(plotLeft + plotWidth / 2) << "\" y=\""
        << Coord(plotTop + plotHeight / 2) << "\" font-size=\"" << kLabelFont
        << "\" fill=\"#888\" text-anchor=\"middle\">no values</text>\n";
  out << "<rect x=\"" << Coord(plotLeft) << "\" y=\"" << Coord(plotTop) << "\" width=\""
      << Coord(plotWidth) << "\" height=\"" << Coord(plotHeight)
      << "\" fill=\"none\" stroke=\"#333\" stroke-width=\"1\"/>\n";

  // Legend entries in the colours of their lines.
  out << "<g class=\"legend\" font-size=\"" << kLegendFont << "\">\n";
  for (size_t i = 0; i < legend.size(); ++i) {
    const Entry& e = legend[i];
    if (e.series != SIZE_MAX)
      out << "<line x1=\"" << Coord(e.x) << "\" y1=\"" << Coord(e.y - 4) << "\" x2=\""
          << Coord(e.x + kSwatch) << "\" y2=\"" << Coord(e.y - 4) << "\" stroke=\""
          << Colour(e.series) << "\" stroke-width=\"2.5\"/>\n";
    // The text is indented by the swatch width even without a swatch, so "+N more" lines up with
    // the names above it.
    out << "<text x=\"" << Coord(e.x + kSwatch + 6) << "\" y=\"" << Coord(e.y) << "\">"
        << XmlEscaped(e.text) << "</text>\n";
  }
  out << "</g>\n</g>\n";
}

}  // namespace psmtool
