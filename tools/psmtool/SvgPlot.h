// An SVG line plot of series of values: one panel per group of series, each
// with a title, a legend naming every series and its unit in its colour,
// axes with ticks at nice steps and grid lines, the X axis in the series' X
// quantity and unit. Values arrive through a sink per series and are reduced
// on the fly to a minimum/maximum pair per pixel column, so the size of the
// picture depends on its width, not on the number of values.
#pragma once

#include <cstdint>
#include <memory>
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
  void WritePanel(std::ostream& out, size_t index, Panel& panel, double top, double height);

  int width_;
  int height_;
  std::string title_;
  std::vector<Panel> panels_;
};

}  // namespace psmtool
