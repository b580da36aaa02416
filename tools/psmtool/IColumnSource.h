// Columns of values to write side by side: the selected channels of a group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/psmtool/TimeAxis.h"

namespace psmtool {

class IColumnSource {
 public:
  virtual ~IColumnSource() = default;
  virtual size_t Columns() const = 0;
  virtual const std::string& Name(size_t column) const = 0;
  virtual const std::string& Unit(size_t column) const = 0;
  virtual uint64_t Count(size_t column) const = 0;
  // Where the values of a column lie on the X axis.
  virtual XAxis Axis(size_t column) const = 0;
  // Up to `count` values of a column from `first` (below Count) into `out`.
  virtual void Read(size_t column, uint64_t first, uint64_t count, std::vector<double>& out) = 0;
};

}  // namespace psmtool
