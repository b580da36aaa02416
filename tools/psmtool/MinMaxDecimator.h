// Reduces a long series to at most two points per pixel column, its minimum
// and its maximum in the order they came, so that a line drawn through the
// points covers the same pixels as one through all values. Values that are
// NaN or infinite cannot be drawn: a column without any other value breaks
// the line.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/psmtool/IValueSink.h"

namespace psmtool {

struct PlotPoint {
  uint64_t index = 0;  // position of the value in the series
  double value = 0;
  bool breakBefore = false;  // the line does not join this point to the one before
};

class MinMaxDecimator : public IValueSink {
 public:
  // `total` values are expected, spread over `columns` (at least 1) pixel
  // columns; values beyond `total` go into the last column.
  MinMaxDecimator(uint64_t total, uint32_t columns);

  void Put(const double* values, size_t n) override;

  // The points, once every value has been put (finishes the last column).
  const std::vector<PlotPoint>& Points();

  uint64_t Received() const { return received_; }
  bool HasFinite() const { return hasFinite_; }
  double Min() const { return min_; }  // of the finite values
  double Max() const { return max_; }

 private:
  void StartColumn(uint64_t index);
  void Flush();

  uint64_t total_;
  uint32_t columns_;
  uint64_t column_ = 0;
  uint64_t columnEnd_ = 0;  // first index of the next column
  uint64_t received_ = 0;
  // The column being filled.
  bool any_ = false;
  uint64_t minIndex_ = 0, maxIndex_ = 0;
  double minValue_ = 0, maxValue_ = 0;
  bool pendingBreak_ = false;
  // Over all values.
  bool hasFinite_ = false;
  double min_ = 0, max_ = 0;
  std::vector<PlotPoint> points_;
};

}  // namespace psmtool
