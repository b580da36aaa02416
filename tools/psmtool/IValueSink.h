// Where values read in chunks go, in order.
#pragma once

#include <cstddef>

namespace psmtool {

class IValueSink {
 public:
  virtual ~IValueSink() = default;
  virtual void Put(const double* values, size_t n) = 0;
};

}  // namespace psmtool
