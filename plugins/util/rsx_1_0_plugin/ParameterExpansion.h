// Values of a local column that are described by generation parameters: a
// start p0 and, for a linear column, an increment p1.
#pragma once

#include <cstdint>

#include "plugin/AttributeValue.h"

namespace rsx_1_0 {

// Replaces `out` by `rows` values of the parameters' data type, value i
// being p0 + i * p1 in that type's arithmetic (wrapping for integers, in
// single precision for floats, by seconds since year 0 for dates); with one
// parameter the increment is 0. Parameters of any other type are copied
// unchanged. `parameters` holds at least one value; 81 when the array cannot
// be had.
void ExpandParameters(const DataCache::AttributeValue& parameters, int32_t rows,
                      DataCache::AttributeValue& out);

// Equality of doubles as the raw_linear check needs it: both in the same
// floating-point class (signalling NaN, quiet NaN, each infinity, each sign
// of normal, denormal and zero are classes of their own) and, for normal and
// denormal numbers, no further apart than the first one's magnitude times
// the double epsilon. So +0.0 and -0.0 differ.
bool DoublesEqual(double a, double b);

}  // namespace rsx_1_0
