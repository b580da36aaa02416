// An SVG line plot of series of values: a title over panels of series, each
// panel with a title, a legend naming every series and its unit in its
// colour (in rows above the plot, or for many series in columns beside it,
// cut with "+N more" where even those do not fit, never over the values),
// axes with ticks at nice steps and grid lines, the X axis in the series' X
// quantity and unit. With a shared X axis every panel spans the same X and
// only the lowest one labels it. Values arrive through a sink per series and are reduced
// on the fly to a minimum/maximum pair per pixel column, so the size of the
// picture depends on its width, not on the number of values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/psmtool/IValueSink.h"
#include "tools/psmtool/MinMaxDecimator.h"

namespace psmtool {

struct SeriesInfo {
  std::string name;
  std::string unit;
  double x0 = 0;  // X of value i: x0 + i * deltaX
  double deltaX = 1;
  uint64_t count = 0;  // values expected
  std::string xName;   // empty: the X axis counts values ("Index")
  std::string xUnit;
};

class SvgPlot {
 public:
  static constexpr int kMinWidth = 200;
  static constexpr int kMinHeight = 120;

  // The whole picture is `width` x `height` pixels (at least the minimums),
  // shared evenly by the panels.
  SvgPlot(int width, int height);

  void SetTitle(std::string title) { title_ = std::move(title); }
  // One X range for all panels, labelled under the lowest one.
  void ShareX(bool shared) { sharedX_ = shared; }
  // The X range to show; by default that of the values.
  void SetXRange(double from, double to) {
    xFrom_ = from;
    xTo_ = to;
    fixedX_ = true;
  }
  size_t AddPanel(std::string title);
  // A series in a panel; its values go into the returned sink, which lives
  // as long as the plot.
  IValueSink& AddSeries(size_t panel, SeriesInfo info);

  // Pixel columns of a panel's plot area: the most points a series keeps is
  // twice this.
  uint32_t Columns() const;

  // The picture, once all values are in.
  void Write(std::ostream& out);

  // The colour of the i-th series of a panel.
  static const char* Colour(size_t i);

 private:
  struct Series {
    SeriesInfo info;
    std::unique_ptr<MinMaxDecimator> values;
  };
  struct Panel {
    std::string title;
    std::vector<Series> series;
  };
  struct Range {
    double lo, hi;
  };
  // The X range of a panel's values, widened to be drawn; none without
  // values.
  std::optional<Range> XRange(const Panel& panel) const;
  void WritePanel(std::ostream& out, size_t index, Panel& panel, double top, double height,
                  std::optional<Range> xRange, bool xLabels);

  int width_;
  int height_;
  std::string title_;
  bool sharedX_ = false;
  bool fixedX_ = false;
  double xFrom_ = 0, xTo_ = 1;
  std::vector<Panel> panels_;
};

}  // namespace psmtool
