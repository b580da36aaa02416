#include "tools/psmtool/NiceTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace psmtool {

namespace {

double Pow10(int exponent) {
  return std::pow(10.0, exponent);
}

// A little slack for a quotient so that ends that sit on a multiple of a
// step but carry rounding noise still count as on it.
double Slack(double q) {
  return std::max(1e-9, std::abs(q) * 4e-16);
}

// The number of multiples of `step` inside [lo, hi], and the first of them.
int64_t CountInside(double lo, double hi, double step, int64_t& first) {
  const double a = std::ceil(lo / step - Slack(lo / step));
  const double b = std::floor(hi / step + Slack(hi / step));
  first = static_cast<int64_t>(a);
  return b < a ? 0 : static_cast<int64_t>(b - a) + 1;
}

// The ticks of [lo, hi] at the step mantissa * 10^exponent.
AxisTicks TicksAtStep(double lo, double hi, int mantissa, int exponent) {
  AxisTicks ticks;
  ticks.mantissa = mantissa;
  ticks.exponent = exponent;
  const double step = ticks.Step();
  int64_t first = 0;
  const int64_t count = CountInside(lo, hi, step, first);
  ticks.first = first;
  double largest = 0;
  for (int64_t i = 0; i < count; ++i) {
    const double value = static_cast<double>(first + i) * step;
    largest = std::max(largest, std::abs(value));
    ticks.values.push_back(value);
  }
  const bool scientific = largest >= 1e7 || (largest > 0 && largest < 1e-4);
  for (int64_t i = 0; i < count; ++i)
    ticks.labels.push_back(TickLabel((first + i) * mantissa, exponent, scientific));
  return ticks;
}

}  // namespace

double AxisTicks::Step() const {
  return mantissa * Pow10(exponent);
}

AxisTicks NiceTicks(double lo, double hi, int maxTicks) {
  maxTicks = std::max(maxTicks, 2);
  // Start one decade below the step that would give maxTicks ticks and walk
  // up the 1-2-5 sequence.
  const double span = hi / maxTicks - lo / maxTicks;
  if (!(span > 0) || !std::isfinite(span)) return {};
  static constexpr int kMantissas[] = {1, 2, 5};
  int64_t first = 0;
  for (int exponent = static_cast<int>(std::floor(std::log10(span))) - 1;; ++exponent)
    for (int m : kMantissas)
      if (CountInside(lo, hi, m * Pow10(exponent), first) <= maxTicks)
        return TicksAtStep(lo, hi, m, exponent);
}

AxisTicks NiceBounds(double& lo, double& hi, int maxTicks) {
  const AxisTicks ticks = NiceTicks(lo, hi, maxTicks);
  const double step = ticks.Step();
  lo = std::floor(lo / step + Slack(lo / step)) * step;
  hi = std::ceil(hi / step - Slack(hi / step)) * step;
  return TicksAtStep(lo, hi, ticks.mantissa, ticks.exponent);
}

std::string TickLabel(int64_t n, int exponent, bool scientific) {
  const bool negative = n < 0;
  std::string digits = std::to_string(negative ? -static_cast<uint64_t>(n) : uint64_t(n));
  std::string out = negative ? "-" : "";
  if (n == 0) {
    if (scientific || exponent >= 0) return "0";
    return "0." + std::string(-exponent, '0');
  }
  if (scientific) {
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
    const int power = exponent + static_cast<int>(digits.size()) - 1;
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    return out + "e" + std::to_string(power);
  }
  if (exponent >= 0) return out + digits + std::string(exponent, '0');
  const size_t decimals = -exponent;
  if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
  return out + digits.substr(0, digits.size() - decimals) + "." +
         digits.substr(digits.size() - decimals);
}

}  // namespace psmtool
