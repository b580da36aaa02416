// Minimum, maximum, mean and the count of NaN values of a series, gathered
// chunk by chunk.
#pragma once

#include <cstdint>

#include "tools/psmtool/IValueSink.h"

namespace psmtool {

class Statistics : public IValueSink {
 public:
  void Put(const double* values, size_t n) override;

  uint64_t Count() const { return count_; }  // all values, NaN included
  uint64_t NanCount() const { return nanCount_; }
  // Of the values that are not NaN; NaN when there are none. Infinite values
  // take part: the mean is then infinite, or NaN when both signs occur.
  double Min() const;
  double Max() const;
  double Mean() const;

 private:
  uint64_t count_ = 0;
  uint64_t nanCount_ = 0;
  double min_ = 0;
  double max_ = 0;
  // Compensated sum of the finite values, with the wider exponent range of
  // long double so that large values do not overflow it.
  long double sum_ = 0;
  long double compensation_ = 0;
  uint64_t positiveInfinities_ = 0;
  uint64_t negativeInfinities_ = 0;
};

}  // namespace psmtool
