#pragma once

#include <cstdint>

namespace hx::util::conv::detail {

// 128-bit approximations of the powers of five 5^q for q in [kPowerOfFiveMin, kPowerOfFiveMax],
// normalised so that the top bit is set: 5^q ~ T(q) * 2^(floor(q * log2 5) - 127). Entries are
// exact up to 5^55 and truncated (error below one unit of the last bit) beyond and below.
inline constexpr int kPowerOfFiveMin = -342;
inline constexpr int kPowerOfFiveMax = 308;

struct Uint128Parts {
  uint64_t high;
  uint64_t low;
};

extern const Uint128Parts kPowersOfFive[kPowerOfFiveMax - kPowerOfFiveMin + 1];

// floor(q * log2 5) - 127, the binary exponent that goes with kPowersOfFive[q - kPowerOfFiveMin].
constexpr int PowerOfFiveExponent(int q) {
  return ((q * 152170) >> 16) - 127;
}

}  // namespace hx::util::conv::detail
