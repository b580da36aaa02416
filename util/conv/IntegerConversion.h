#pragma once

#include <cstdint>

namespace hx::util::conv {

// Decimal integer reads of a zero-terminated narrow text with the runtime's rule: leading white
// space, an optional sign, digits, stopping at the first other character. Nothing read gives 0;
// values out of range are clamped.

int64_t TextToInt64(const char* text);

// Read as 64-bit, then clamped to [-2^31, 2^31 - 1], as a 32-bit runtime long would be.
int32_t TextToInt32(const char* text);

// Unsigned 64-bit; as with the runtime's unsigned reads a '-' sign negates modulo 2^64, and
// values above 2^64 - 1 give 2^64 - 1.
uint64_t TextToUInt64(const char* text);

}  // namespace hx::util::conv
