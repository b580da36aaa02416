// Comparing value lists read through the library with the expected ones.
#pragma once

#include <gtest/gtest.h>

#include <vector>

namespace psm::e2e {

// Equal element for element, bit for bit, except that any NaN matches any
// NaN; a failure names the first difference only.
testing::AssertionResult SameValues(const std::vector<double>& expected,
                                    const std::vector<double>& actual);

}  // namespace psm::e2e
