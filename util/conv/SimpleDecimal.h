// The form of nearly every measured value, [sign] digits [point digits], read in one short loop
// over bytes: shared by the numeric format's ToDoubleBytes and the delimited text reader, which
// finds the end of such a token while it reads the number.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "util/conv/DecimalParser.h"

namespace hx::util::conv {

struct SimpleDecimal {
  double value = 0.0;
  const uint8_t* stop = nullptr;   // the first byte after the number
  const uint8_t* point = nullptr;  // the point read, or null
  ptrdiff_t wholeDigits = 0;       // digits before the point
};

// Reads [sign] digits [point digits] from p on, at most up to `end`, each byte taken as a
// numeric format's narrowing table narrows it (the decimal separator to '.'); stops at the first
// byte that belongs to no such number. The value is the digits times a power of ten of at most
// 19, which ScaleDecimalQuickly rounds as the full parser would (that parser keeps the same
// digits and the same power). False when no digit or more than 19 digits were read.
inline bool ReadSimpleDecimal(const uint8_t* p, const uint8_t* end, const uint8_t* table,
                              SimpleDecimal& out) {
  if (p == end) return false;
  const uint32_t first = table[*p];
  const bool negative = first == '-';
  p += (first == '-') | (first == '+');
  uint64_t digits = 0;
  const uint8_t* const whole = p;
  uint32_t digit = 0;
  for (; p != end && (digit = table[*p] - uint32_t{'0'}) < 10; ++p) digits = digits * 10 + digit;
  out.wholeDigits = p - whole;
  ptrdiff_t count = out.wholeDigits;
  int fraction = 0;
  out.point = nullptr;
  if (p != end && table[*p] == '.') {
    out.point = p;
    const uint8_t* const after = ++p;
    for (; p != end && (digit = table[*p] - uint32_t{'0'}) < 10; ++p) digits = digits * 10 + digit;
    fraction = static_cast<int>(p - after);
    count += fraction;
  }
  if (count == 0 || count > detail::kFastDigits) return false;
  out.stop = p;
  const double magnitude = detail::ScaleDecimalQuickly(digits, -fraction);
  out.value = std::bit_cast<double>(std::bit_cast<uint64_t>(magnitude) |
                                    (static_cast<uint64_t>(negative) << 63));
  return true;
}

}  // namespace hx::util::conv
