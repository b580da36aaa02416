// The grammar of DecimalToDouble over any source of units, so that the zero-terminated reads and
// the numeric format's in-place reads of its texts share one parser (and inline it).
//
// Three stages: ParseDecimal scans the text and keeps its first 19 significant digits (all a
// 64-bit integer always holds); ScaleDecimal rounds those digits times a power of ten; only when
// more digits follow and the first 19 leave the result open (a halfway point between two doubles
// lies within their reach) does RoundTruncated read up to 800 digits again and compare them
// exactly with that halfway point.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "util/conv/BigInteger.h"
#include "util/conv/DecimalToDouble.h"

namespace hx::util::conv::detail {

inline constexpr int kFastDigits = 19;
// On the scientific exponent of the whole text: above, infinite; below, zero (the text is then
// below 10^-340, far under half the smallest subnormal).
inline constexpr int kMaxExponent10 = 308;
inline constexpr int kMinExponent10 = -340;
// The exponent text stops growing beyond this; no text is long enough for its digits to bring
// such an exponent back into the range of doubles.
inline constexpr int64_t kExponentCap = 100'000'000'000'000'000;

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

// The nearest double to the value digits[0..count) * 10^exponent10 (plus a little more when
// moreNonZero), which lies between `below` and the double after it. The digits are ASCII, the
// first one not '0', at most BigInteger::kMaxDigits of them.
double RoundNearHalfway(const char* digits, size_t count, bool moreNonZero, int exponent10,
                        double below);

inline bool IsDecimalDigit(uint32_t unit) {
  return unit - '0' < 10u;
}

// The rounding of a mantissa of more than 19 significant digits, the first 19 of which are
// `digits` (scaled by 10^q), with a non-zero digit among the rest. The whole mantissa lies at
// units first (its first significant digit) to end (after its last digit) of the text.
template <class Source>
[[gnu::noinline]] double RoundTruncated(const Source& text, size_t first, size_t end,
                                        uint64_t digits, int q) {
  // The value lies strictly between digits * 10^q and (digits + 1) * 10^q, a span far narrower
  // than a double's last place: when both ends round alike, so does the value.
  const double below = ScaleDecimal(digits, q);
  if (ScaleDecimal(digits + 1, q) == below) return below;
  // Otherwise a halfway point lies in the span: decide on the digits themselves.
  char kept[BigInteger::kMaxDigits];
  size_t count = 0;
  bool moreNonZero = false;
  for (size_t i = first; i < end; ++i) {
    const uint32_t unit = text[i];
    if (!IsDecimalDigit(unit)) continue;  // the point
    if (count < BigInteger::kMaxDigits) {
      kept[count++] = static_cast<char>(unit);
    } else if (unit != '0') {
      moreNonZero = true;
    }
  }
  // The first digit of `digits` weighs 10^(q + 18), the last kept one 10^(q + 19 - count).
  return RoundNearHalfway(kept, count, moreNonZero, q + kFastDigits - static_cast<int>(count),
                          below);
}

struct ParsedDecimal {
  double value;
  size_t end;   // the index after the number, 0 when no digit was found
  size_t stop;  // the index of the unit that ended the scan: the last one looked at
};

// The end that the common scan gives for a mantissa of more than 19 significant digits: the
// caller hands such a text to ParseLongDecimal (out of line, so that the common scan, inlined,
// stays small).
inline constexpr size_t kLongText = SIZE_MAX;

// Source: `uint32_t operator[](size_t index) const` gives the unit at index, and 0 at the end of
// the text. Every index up to `stop` is looked at, in increasing order (some repeatedly), and
// each unit before `stop` belongs to the number or to the white space before it; none after
// `stop`, so never one beyond the first 0. Time is linear in the length of the number.
//
// kLong: the scan for mantissas of more than 19 significant digits, which keeps the first 19 and
// notes where the digits lie and whether any beyond the 19th is not zero. The common scan hands
// such a text over (end kLongText) when a 20th digit shows, and also a fraction after 18 or 19
// integer digits (rare, and the long scan reads it alike). Its digit loops stop at 17 digits,
// and a loop of its own takes the 18th and 19th: a loop of at most 17 rounds is unrolled by the
// compiler completely, which makes the short digit runs of measured values read fastest.
template <class Source, bool kLong = false>
ParsedDecimal ParseDecimal(const Source& text) {
  // Every unit is read once where it is first looked at and carried on from there.
  size_t i = 0;
  uint32_t unit = text[0];
  while (unit == ' ' || unit - 0x09 <= 0x0D - 0x09) unit = text[++i];
  // Without a branch: the sign of measured values is as good as random.
  const bool negative = unit == '-';
  i += (unit == '+') | negative;
  unit = text[i];

  uint64_t digits = 0;     // the significant digits (kLong: the first 19)
  int64_t count = 0;       // significant digits (kLong: those in `digits`)
  int64_t exponent = 0;    // value = digits * 10^exponent (kLong: up to the digits beyond)
  bool anyDigit = false;   // zeros included
  bool truncated = false;  // kLong: a non-zero digit follows those in `digits`
  for (; unit == '0'; unit = text[++i]) anyDigit = true;
  size_t first = i;  // kLong: where the significant digits start
  if constexpr (kLong) {
    for (; count < kFastDigits && IsDecimalDigit(unit); unit = text[++i], ++count) {
      digits = digits * 10 + (unit - '0');
      anyDigit = true;
    }
    for (; IsDecimalDigit(unit); unit = text[++i]) {
      ++exponent;
      truncated |= unit != '0';
    }
  } else {
    for (; count < 17 && IsDecimalDigit(unit); unit = text[++i], ++count) {
      digits = digits * 10 + (unit - '0');
      anyDigit = true;
    }
    for (int n = 0; n < kFastDigits - 17 && IsDecimalDigit(unit); unit = text[++i], ++n, ++count) {
      digits = digits * 10 + (unit - '0');
    }
    if (IsDecimalDigit(unit)) return {0.0, kLongText, i};
  }
  if (unit == '.') {
    unit = text[++i];
    if (count == 0) {
      for (; unit == '0'; unit = text[++i]) {
        --exponent;
        anyDigit = true;
      }
      first = i;
    }
    if constexpr (kLong) {
      const int64_t before = count;
      for (; count < kFastDigits && IsDecimalDigit(unit); unit = text[++i], ++count) {
        digits = digits * 10 + (unit - '0');
        anyDigit = true;
      }
      for (; IsDecimalDigit(unit); unit = text[++i]) truncated |= unit != '0';
      exponent -= count - before;
    } else {
      // After 18 or 19 integer digits the loops below could take too many.
      if (count > 17 && IsDecimalDigit(unit)) return {0.0, kLongText, i};
      for (; count < 17 && IsDecimalDigit(unit); unit = text[++i], ++count) {
        digits = digits * 10 + (unit - '0');
        --exponent;
        anyDigit = true;
      }
      for (int n = 0; n < kFastDigits - 17 && IsDecimalDigit(unit);
           unit = text[++i], ++n, ++count) {
        digits = digits * 10 + (unit - '0');
        --exponent;
      }
      if (IsDecimalDigit(unit)) return {0.0, kLongText, i};
    }
  }
  if (!anyDigit) return {0.0, 0, i};
  const size_t mantissaEnd = i;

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
      const int q = static_cast<int>(exponent);
      result = truncated ? RoundTruncated(text, first, mantissaEnd, digits, q)
                         : ScaleDecimalQuickly(digits, q);
    }
  }
  // The sign by its bit, without a branch.
  const uint64_t signBit = static_cast<uint64_t>(negative) << 63;
  return {std::bit_cast<double>(std::bit_cast<uint64_t>(result) ^ signBit), i, stop};
}

template <class Source>
ParsedDecimal ParseLongDecimal(const Source& text) {
  return ParseDecimal<Source, true>(text);
}

}  // namespace hx::util::conv::detail
