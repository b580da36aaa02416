/*
 * Compares lists of doubles by their bytes, so 0.0 and -0.0 differ although == calls them equal.
 */
#include "e2e/support/Compare.h"

#include <cmath>
#include <cstring>

namespace psm::e2e {

testing::AssertionResult SameValues(const std::vector<double>& expected,
                                    const std::vector<double>& actual) {
  if (expected.size() != actual.size())
    return testing::AssertionFailure()
           << "sizes differ: " << expected.size() << " expected, " << actual.size() << " read";
  for (size_t i = 0; i < expected.size(); ++i) {
    const double e = expected[i], a = actual[i];
    // NaNs are accepted before the byte comparison because two of them can differ in their bits.
    if (std::isnan(e) && std::isnan(a)) continue;
    if (std::memcmp(&e, &a, sizeof e) != 0)
      return testing::AssertionFailure()
             << "value " << i << " differs: " << e << " expected, " << a << " read";
  }
  return testing::AssertionSuccess();
}

}  // namespace psm::e2e
