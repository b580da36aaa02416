/*
 * Keeps running totals over the chunks of a series, so that its extremes and mean can be asked for
 * without storing the values.
 */
#include "tools/psmtool/Statistics.h"

#include <cmath>
#include <limits>

namespace psmtool {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

void Statistics::Put(const double* values, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const double v = values[i];
    ++count_;
    if (std::isnan(v)) {
      ++nanCount_;
      continue;
    }
    // True just once, at the first value that is not NaN, which sets both bounds in place of their
    // initial 0.
    if (count_ - nanCount_ == 1) {
      min_ = max_ = v;
    } else {
      if (v < min_) min_ = v;
      if (v > max_) max_ = v;
    }
    // Infinities stay out of the sum, because the compensation would compute infinity minus
    // infinity and stay NaN.
    if (std::isinf(v)) {
      ++(v > 0 ? positiveInfinities_ : negativeInfinities_);
      continue;
    }
    // Neumaier's summation: the low-order part lost in each addition is
    // kept apart, so long series of similar values keep their mean exact.
    const long double t = sum_ + v;
    if (std::abs(sum_) >= std::abs(static_cast<long double>(v)))
      compensation_ += (sum_ - t) + v;
    else
      compensation_ += (v - t) + sum_;
    sum_ = t;
  }
}

double Statistics::Min() const {
  return count_ == nanCount_ ? kNaN : min_;
}

double Statistics::Max() const {
  return count_ == nanCount_ ? kNaN : max_;
}

double Statistics::Mean() const {
  const uint64_t n = count_ - nanCount_;
  if (n == 0) return kNaN;
  if (positiveInfinities_ && negativeInfinities_) return kNaN;
  if (positiveInfinities_) return HUGE_VAL;
  if (negativeInfinities_) return -HUGE_VAL;
  // Any infinity has returned above, so n counts just the finite values that were summed.
  return static_cast<double>((sum_ + compensation_) / static_cast<long double>(n));
}

}  // namespace psmtool
