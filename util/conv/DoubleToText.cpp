#include "util/conv/DoubleToText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <emmintrin.h>  // SSE2, part of every x86-64 processor

#include "util/conv/DecimalParser.h"

namespace hx::util::conv {

namespace {

using detail::kExactPowersOfTen;

constexpr uint64_t kPowersOfTenInteger[] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000};

// The eight decimal digits of n (below 10^8), leading zeros included, as digit values in the
// eight 16-bit lanes, the first digit in the lowest: n = abcd * 10^4 + efgh, each half copied into
// four lanes, which the two multiplications divide by 1000, 100, 10 and 1 (the reciprocals and
// shifts are exact for numbers below 10^4), and each lane less ten times the lane before it.
inline __m128i EightDigitLanes(uint32_t n) {
  const uint32_t high = n / 10000;
  const uint32_t low = n - high * 10000;
  const __m128i halves = _mm_slli_epi64(_mm_cvtsi32_si128(static_cast<int>(high | low << 16)), 2);
  const __m128i pairs = _mm_unpacklo_epi16(halves, halves);
  const __m128i spread = _mm_unpacklo_epi32(pairs, pairs);
  const __m128i reciprocals = _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
  const __m128i shifts =
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
  const __m128i prefixes = _mm_mulhi_epu16(_mm_mulhi_epu16(spread, reciprocals), shifts);
  const __m128i before = _mm_slli_epi64(_mm_mullo_epi16(prefixes, _mm_set1_epi16(10)), 16);
  return _mm_sub_epi16(prefixes, before);
}

// The sixteen digits of m (below 10^16) as text, leading zeros included.
inline __m128i SixteenDigits(uint64_t m) {
  const auto high = static_cast<uint32_t>(m / 100'000'000);
  const auto low = static_cast<uint32_t>(m % 100'000'000);
  return _mm_add_epi8(_mm_packus_epi16(EightDigitLanes(high), EightDigitLanes(low)),
                      _mm_set1_epi8('0'));
}

// 10^(digits - 1) <= M < 10^digits for M, the integer nearest to v * 10^s, and one s of 0 to 22
// (10^s exact), for a value v in [1e-4, 1e15): the scale is found from the binary exponent.
// `product` is v * 10^s as it rounded. False for a value outside that range. Inlined: on the
// path of every value written.
[[gnu::always_inline]] inline bool ScaleToDigits(double magnitude, int digits, int& s, uint64_t& m,
                                                 double& product) {
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return false;
  // floor(e2 * log10(2)) from the binary exponent (of a normal double) is the decimal exponent or
  // one below; one below makes M reach 10^digits, and so does a product rounded up to it, and
  // one step down mends both.
  const int binary = static_cast<int>(std::bit_cast<uint64_t>(magnitude) >> 52) - 1023;
  s = digits - 1 - ((binary * 78913) >> 18);
  const auto high = static_cast<int64_t>(kPowersOfTenInteger[digits]);
  if (s < 0) return false;
  product = magnitude * kExactPowersOfTen[s];
  // Half away rounds up; where that is not the nearest integer, the callers find out.
  auto nearest = static_cast<int64_t>(product + 0.5);
  if (nearest >= high) {
    if (--s < 0) return false;
    product = magnitude * kExactPowersOfTen[s];
    nearest = static_cast<int64_t>(product + 0.5);
  }
  m = static_cast<uint64_t>(nearest);
  return m >= kPowersOfTenInteger[digits - 1] && nearest < high;
}

// The common case without the shortest conversion: a value v in [1e-4, 1e15) whose fifteen-digit
// rounding reads back as v, which "%.15g" then writes in fixed notation. With M of fifteen digits
// (ScaleToDigits), M / 10^s, one correctly rounded division of exact operands, is what reading
// M's text gives. When that is v, M lies within 10^s * ulp(v) / 2 <= 2^-53 * 10^15 < 0.12 of the
// exact product, so it is the product's nearest integer and the fifteen-digit rounding, however
// the product and M were rounded on the way. False, with nothing written, for any other value
// (16 or 17 digits, another notation).
bool WriteFifteenDigitValue(double value, char*& out) {
  const double magnitude = std::fabs(value);
  int s = 0;
  uint64_t m = 0;
  double product = 0;
  if (!ScaleToDigits(magnitude, kWrittenDigits, s, m, product)) return false;
  if (static_cast<double>(static_cast<int64_t>(m)) / kExactPowersOfTen[s] != magnitude)
    return false;
  // M below 10^15 has a leading zero among sixteen digits. The text is laid out in fixed-size
  // copies of sixteen bytes, each followed by the next one or by nothing that counts. The copies
  // are shifted in registers: reading the digits back from memory at another offset than they
  // were stored at would wait for the store to complete (no store-to-load forwarding).
  const __m128i sixteen = SixteenDigits(m);
  const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(sixteen));
  const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sixteen, sixteen)));
  // The sixteen bytes of the text from digit `from` (1 to 15) on; the leading zero is digit 0.
  const auto copyFrom = [low, high](int from, char* to) {
    const int bits = 8 * (from & 7);
    const uint64_t first = from < 8 ? (low >> bits) | (high << (64 - bits)) : high >> bits;
    const uint64_t second = from < 8 ? high >> bits : 0;
    std::memcpy(to, &first, 8);
    std::memcpy(to + 8, &second, 8);
  };
  // Up to the last digit that is not 0 (the first one is not).
  const auto zeros =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8('0'))));
  const int count = 31 - std::countl_zero(~zeros & 0xFFFFu);
  char* p = out;
  *p = '-';
  p += std::signbit(value) ? 1 : 0;
  const int whole = 15 - s;  // digits before the point, when positive
  if (whole > 0) {
    copyFrom(1, p);
    if (count > whole) {
      p[whole] = '.';
      copyFrom(whole + 1, p + whole + 1);
      ++p;
    }
    p += std::max(whole, count);
  } else {
    // From 1e-4 on: at most three zeros after the point.
    std::memcpy(p, "0.000", 5);
    p += 2 - whole;
    copyFrom(1, p);
    p += count;
  }
  out = p;
  return true;
}

// RoundToDigits for 1 to 15 digits and a value in [1e-4, 1e15): "%.*g" prints M, the integer
// nearest to the exact v * 10^s where the exact product has `digits` digits before its point,
// and M's text reads back as M / 10^s (correctly rounded). The rounded product lies within
// ulp / 2 <= 1/16 of the exact one (both are below 2^50), so where its whole part has those
// digits and it is more than 1/8 away from a half, the exact product has the same digits and
// the same nearest integer. False otherwise.
bool RoundQuickly(double value, int digits, double& rounded) {
  int s = 0;
  uint64_t m = 0;
  double product = 0;
  if (digits > 15 || !ScaleToDigits(std::fabs(value), digits, s, m, product)) return false;
  // The product itself must have the digits: a scale chosen because M was rounded up to
  // 10^digits can be the wrong one (9.4999 to one digit is 9, not 10).
  const double whole = std::floor(product);
  if (whole < static_cast<double>(kPowersOfTenInteger[digits - 1])) return false;
  if (std::fabs(product - whole - 0.5) <= 0.125) return false;
  rounded = std::copysign(static_cast<double>(m) / kExactPowersOfTen[s], value);
  return true;
}

}  // namespace

// One shortest conversion gives both the digits and their count for every
// normal double: the shortest digits that give the value back are the value
// rounded to P = max(15, shortest) digits. With fifteen digits or fewer, the
// value lies within half a unit of its last binary place of them, less than
// half a step of fifteen digits; with sixteen or seventeen, they are the
// closest such digits, which is the rounding. So "%.*g" writes exactly those
// digits, laid out as below. Subnormal doubles have fewer binary places and
// take the general conversion.
char* DoubleToText(double value, char* out) {
  if (!std::isfinite(value)) return out;
  if (WriteFifteenDigitValue(value, out)) return out;
  char* const limit = out + kDoubleTextSize;
  if (value != 0 && std::fabs(value) < std::numeric_limits<double>::min()) {
    char shortest[kDoubleTextSize];
    const auto result =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    int count = 0;
    for (const char* p = shortest; p != result.ptr && *p != 'e'; ++p)
      count += *p >= '0' && *p <= '9';
    return std::to_chars(out, limit, value, std::chars_format::general,
                         std::max(count, kWrittenDigits))
        .ptr;
  }
  // [-]d[.ddd]e(+|-)XX, without trailing zeros.
  char shortest[kDoubleTextSize];
  const char* const end =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
  const char* const e = std::find(static_cast<const char*>(shortest), end, 'e');
  const bool negative = shortest[0] == '-';
  char digits[20];
  int count = 0;
  for (const char* p = shortest + (negative ? 1 : 0); p != e; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  // %g's choice: scientific notation as the shortest conversion wrote it,
  // unless the exponent lies in [-4, P).
  if (exponent < -4 || exponent >= std::max(count, kWrittenDigits)) {
    return std::copy(static_cast<const char*>(shortest), end, out);
  }
  if (negative) *out++ = '-';
  if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) *out++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
      *out++ = '.';
      out = std::copy(digits + exponent + 1, digits + count, out);
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    out = std::copy(digits, digits + count, out);
  }
  return out;
}

double RoundToDigits(double value, int digits) {
  if (!std::isfinite(value)) return value;
  const int precision = std::clamp(digits, 1, 17);
  double rounded = value;
  if (RoundQuickly(value, precision, rounded)) return rounded;
  char text[kDoubleTextSize];
  const auto printed =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
  std::from_chars(text, printed.ptr, rounded);
  return rounded;
}

}  // namespace hx::util::conv
