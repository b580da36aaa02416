// The grammar of DecimalToDouble over any source of units, so that the zero-terminated reads and
// the numeric format's in-place reads of its texts share one parser (and inline it).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "util/conv/DecimalToDouble.h"

namespace hx::util::conv::detail {

inline constexpr int kMaxSignificantDigits = 17;
inline constexpr int kMaxExponent10 = 308;   // above: infinite
inline constexpr int kMinExponent10 = -340;  // below: zero
inline constexpr int kExponentCap = 340;     // the exponent text stops growing beyond this

inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ScaleDecimal, with its common case inline: operands that a double holds exactly give an
// exactly rounded product or quotient.
inline double ScaleDecimalQuickly(uint64_t digits, int q) {
  if (digits <= (uint64_t{1} << 53) && q >= -22 && q <= 22) {
    const double d = static_cast<double>(digits);
    return q < 0 ? d / kExactPowersOfTen[-q] : d * kExactPowersOfTen[q];
  }
  return ScaleDecimal(digits, q);
}

inline bool IsDecimalDigit(uint32_t unit) {
  return unit - '0' < 10u;
}

struct ParsedDecimal {
  double value;
  size_t end;   // the index after the number, 0 when no digit was found
  size_t stop;  // the index of the unit that ended the scan: the last one looked at
};

// Source: `uint32_t operator[](size_t index) const` gives the unit at index, and 0 at the end of
// the text. Every index up to `stop` is looked at, in increasing order (some repeatedly), and
// each unit before `stop` belongs to the number or to the white space before it; none after
// `stop`, so never one beyond the first 0.
template <class Source>
ParsedDecimal ParseDecimal(const Source& text) {
  // Every unit is read once where it is first looked at and carried on from there.
  size_t i = 0;
  uint32_t unit = text[0];
  while (unit == ' ' || unit - 0x09 <= 0x0D - 0x09) unit = text[++i];
  // Without a branch: the sign of measured values is as good as random.
  const bool negative = unit == '-';
  i += (unit == '+') | negative;
  unit = text[i];

  uint64_t digits = 0;
  int count = 0;          // significant digits in `digits`
  int64_t exponent = 0;   // value = digits * 10^exponent
  bool anyDigit = false;  // zeros included
  for (; unit == '0'; unit = text[++i]) anyDigit = true;
  for (; count < kMaxSignificantDigits && IsDecimalDigit(unit); unit = text[++i], ++count) {
    digits = digits * 10 + (unit - '0');
    anyDigit = true;
  }
  for (; IsDecimalDigit(unit); unit = text[++i]) ++exponent;  // beyond 17 digits: magnitude only
  if (unit == '.') {
    unit = text[++i];
    if (count == 0) {
      for (; unit == '0'; unit = text[++i]) {
        --exponent;
        anyDigit = true;
      }
    }
    for (; count < kMaxSignificantDigits && IsDecimalDigit(unit); unit = text[++i], ++count) {
      digits = digits * 10 + (unit - '0');
      --exponent;
      anyDigit = true;
    }
    while (IsDecimalDigit(unit)) unit = text[++i];
  }
  if (!anyDigit) return {0.0, 0, i};

  size_t stop = i;
  if (unit == 'e' || unit == 'E' || unit == 'd' || unit == 'D') {
    size_t e = i + 1;
    uint32_t next = text[e];
    bool negativeExponent = false;
    if (next == '+' || next == ' ' || next == '-') {
      negativeExponent = next == '-';
      next = text[++e];
    }
    if (IsDecimalDigit(next)) {
      int64_t value = 0;
      for (; IsDecimalDigit(next); next = text[++e]) {
        if (value <= kExponentCap) value = value * 10 + (next - '0');
      }
      exponent += negativeExponent ? -value : value;
      i = e;
    }
    stop = e;
  }

  double result = 0.0;
  if (digits != 0) {
    const int64_t scientific = exponent + count - 1;
    if (scientific > kMaxExponent10) {
      result = std::numeric_limits<double>::infinity();
    } else if (scientific >= kMinExponent10) {
      result = ScaleDecimalQuickly(digits, static_cast<int>(exponent));
    }
  }
  // The sign by its bit, without a branch.
  const uint64_t signBit = static_cast<uint64_t>(negative) << 63;
  return {std::bit_cast<double>(std::bit_cast<uint64_t>(result) ^ signBit), i, stop};
}

}  // namespace hx::util::conv::detail
