// Axis ticks at "nice" steps: 1, 2 or 5 times a power of ten, with labels
// that are exact decimal texts of the tick values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace psmtool {

struct AxisTicks {
  // The step is mantissa * 10^exponent, mantissa 1, 2 or 5; tick i is
  // (first + i) * step.
  int mantissa = 1;
  int exponent = 0;
  int64_t first = 0;
  std::vector<double> values;
  std::vector<std::string> labels;

  double Step() const;
};

// At most `maxTicks` (at least 2) ticks inside [lo, hi], at the smallest
// nice step that keeps their number within that bound. `lo` < `hi`, both
// finite.
AxisTicks NiceTicks(double lo, double hi, int maxTicks);

// For an axis whose ends sit on ticks: widens [lo, hi] to the multiples of
// the nice step of NiceTicks(lo, hi, maxTicks) around it and gives the ticks
// of the widened range at that same step (up to two more than maxTicks).
AxisTicks NiceBounds(double& lo, double& hi, int maxTicks);

// The text of n * 10^exponent: plain decimals with max(0, -exponent)
// decimals, or, when `scientific`, the shortest mantissa with an exponent
// ("1.5e7", "2e-9").
std::string TickLabel(int64_t n, int exponent, bool scientific);

}  // namespace psmtool
