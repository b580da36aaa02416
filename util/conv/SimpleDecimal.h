// The form of nearly every measured value, [sign] digits [point digits], read in one short loop
// over bytes: shared by the numeric format's ToDoubleBytes and the delimited text reader, which
// finds the end of such a token while it reads the number.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/conv/DecimalParser.h"

namespace hx::util::conv {

struct SimpleDecimal {
  double value = 0.0;
  const uint8_t* stop = nullptr;   // the first byte after the number
  const uint8_t* point = nullptr;  // the point read, or null
  ptrdiff_t wholeDigits = 0;       // digits before the point
};

// A narrowing table has one byte more than the bytes it narrows: at this index, whether every
// digit narrows to itself (no separator or exponent letter is a digit), so that digits can be
// found in the bytes themselves, eight at a time.
inline constexpr size_t kDigitsAsTheyAre = 256;

namespace detail {

static_assert(std::endian::native == std::endian::little);

// The count of digits '0' to '9' that start the eight bytes of `word` (its first byte the
// lowest, as x86-64 loads them), and through `value` the number they make.
inline uint32_t LeadingDigits(uint64_t word, uint64_t& value) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  const uint64_t offsets = word - '0' * kOnes;  // a digit byte becomes 0 to 9
  // A byte's high bit: it is below '0' (it borrowed) or above '9' (adding 0x46 passes 0x7F).
  // The bytes before the first such one are digits, and no borrow or carry reaches them.
  const uint64_t stops = ((word + 0x46 * kOnes) | offsets) & (0x80 * kOnes);
  const uint32_t count = stops == 0 ? 8 : static_cast<uint32_t>(std::countr_zero(stops)) / 8;
  if (count == 0) {
    value = 0;
    return 0;
  }
  // The digits to the top bytes, zeros below them: eight digits with leading zeros. Then
  // pairs of digits in every other byte, then each half's four digits, added.
  uint64_t v = offsets << (8 * (8 - count));
  v = v * 10 + (v >> 8);
  constexpr uint64_t kPairs = 0x000000FF000000FF;
  v = ((v & kPairs) * (100 + (uint64_t{1000000} << 32)) +
       ((v >> 16) & kPairs) * (1 + (uint64_t{10000} << 32))) >>
      32;
  value = v;
  return count;
}

// Reads the digits from p on, at most up to `end`, into `digits` (the number so far times ten
// for each); eight at a time where the table lets digits stand for themselves.
inline const uint8_t* ReadDigits(const uint8_t* p, const uint8_t* end, const uint8_t* table,
                                 uint64_t& digits) {
  static constexpr uint64_t kScale[] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000};
  if (table[kDigitsAsTheyAre] != 0) {
    while (end - p >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, p, 8);
      uint64_t value = 0;
      const uint32_t count = LeadingDigits(word, value);
      // Past 19 digits the caller refuses the number: wrapping is harmless.
      digits = digits * kScale[count] + value;
      p += count;
      if (count < 8) return p;
    }
  }
  uint32_t digit = 0;
  for (; p != end && (digit = table[*p] - uint32_t{'0'}) < 10; ++p) digits = digits * 10 + digit;
  return p;
}

}  // namespace detail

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
  p = detail::ReadDigits(p, end, table, digits);
  out.wholeDigits = p - whole;
  ptrdiff_t count = out.wholeDigits;
  int fraction = 0;
  out.point = nullptr;
  if (p != end && table[*p] == '.') {
    out.point = p;
    const uint8_t* const after = ++p;
    p = detail::ReadDigits(p, end, table, digits);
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
