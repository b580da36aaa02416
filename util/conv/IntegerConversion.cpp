/*
 * Decimal integer reads built on the C runtime's strtoll and strtoull, which already saturate on
 * overflow.
 */
#include "util/conv/IntegerConversion.h"

#include <algorithm>
#include <cstdlib>

namespace hx::util::conv {

int64_t TextToInt64(const char* text) {
  return std::strtoll(text, nullptr, 10);
}

int32_t TextToInt32(const char* text) {
  // 4294967296 gives 2147483647 here; the cast alone would give 0.
  return static_cast<int32_t>(std::clamp<int64_t>(TextToInt64(text), INT32_MIN, INT32_MAX));
}

uint64_t TextToUInt64(const char* text) {
  return std::strtoull(text, nullptr, 10);
}

}  // namespace hx::util::conv
