/*
 * Values stream through Put, which keeps the extremes of the current pixel column and calls Flush
 * and StartColumn when an index passes its end. Flush turns the extremes into points; Points does
 * this for the last column.
 */
#include "tools/psmtool/MinMaxDecimator.h"

#include <algorithm>
#include <cmath>

namespace psmtool {

namespace {

// a * b / c and its ceiling without overflow for any 64-bit count.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b / c);
}
uint64_t MulDivUp(uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b + c - 1) / c);
}

}  // namespace

MinMaxDecimator::MinMaxDecimator(uint64_t total, uint32_t columns)
    : total_(std::max<uint64_t>(total, 1)), columns_(std::max<uint32_t>(columns, 1)) {
  StartColumn(0);
}

// Column c holds the indices i with floor(i * columns / total) == c.
void MinMaxDecimator::StartColumn(uint64_t index) {
  column_ = index >= total_ ? columns_ - 1 : MulDiv(index, columns_, total_);
  // With 10 values in 3 columns, column 0 ends at ceil(10/3) = 4 and column 1 at ceil(20/3) = 7.
  // The last has no end, so surplus values stay in it.
  columnEnd_ = column_ + 1 >= columns_ ? UINT64_MAX : MulDivUp(column_ + 1, total_, columns_);
  any_ = false;
}

void MinMaxDecimator::Flush() {
  if (!any_) {
    // A gap before the first point needs no break.
    pendingBreak_ = !points_.empty();
    return;
  }
  // Equal indices mean a single point.
  const bool minFirst = minIndex_ <= maxIndex_;
  const PlotPoint a{minFirst ? minIndex_ : maxIndex_, minFirst ? minValue_ : maxValue_,
                    pendingBreak_};
  points_.push_back(a);
  if (minIndex_ != maxIndex_)
    points_.push_back({minFirst ? maxIndex_ : minIndex_, minFirst ? maxValue_ : minValue_, false});
  pendingBreak_ = false;
  any_ = false;
}

void MinMaxDecimator::Put(const double* values, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const uint64_t index = received_++;
    if (index >= columnEnd_) {
      Flush();
      StartColumn(index);
    }
    const double v = values[k];
    // The index has already been counted, so a skipped value still takes up its place.
    if (!std::isfinite(v)) continue;
    if (!any_) {
      any_ = true;
      minIndex_ = maxIndex_ = index;
      minValue_ = maxValue_ = v;
    } else if (v < minValue_) {
      minValue_ = v;
      minIndex_ = index;
    } else if (v > maxValue_) {
      maxValue_ = v;
      maxIndex_ = index;
    }
    if (!hasFinite_) {
      hasFinite_ = true;
      min_ = max_ = v;
    } else {
      min_ = std::min(min_, v);
      max_ = std::max(max_, v);
    }
  }
}

const std::vector<PlotPoint>& MinMaxDecimator::Points() {
  if (any_) Flush();
  return points_;
}

}  // namespace psmtool
