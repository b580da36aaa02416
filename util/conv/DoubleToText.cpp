#include "util/conv/DoubleToText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes n (below 10^4) as four digits.
inline void WriteFourDigits(uint32_t n, char* out) {
  std::memcpy(out, kPairs + 2 * (n / 100), 2);
  std::memcpy(out + 2, kPairs + 2 * (n % 100), 2);
}

// Writes n (below 10^15) as fifteen digits, leading zeros included, in four groups that do not
// wait for each other.
inline void WriteFifteenDigits(uint64_t n, char* out) {
  const auto high = static_cast<uint32_t>(n / 100'000'000);  // seven digits
  const auto low = static_cast<uint32_t>(n % 100'000'000);
  out[0] = static_cast<char>('0' + high / 1'000'000);
  std::memcpy(out + 1, kPairs + 2 * (high / 10'000 % 100), 2);
  WriteFourDigits(high % 10'000, out + 3);
  WriteFourDigits(low / 10'000, out + 7);
  WriteFourDigits(low % 10'000, out + 11);
}

// The number of digits of the fifteen at `digits` up to the last one that is not '0' (the first
// one is not): the bytes other than '0' found eight at a time.
inline int SignificantLength(const char* digits) {
  uint64_t first = 0;
  uint64_t second = 0;
  std::memcpy(&first, digits, 8);
  std::memcpy(&second, digits + 7, 8);  // bytes 7 to 14
  constexpr uint64_t kZeros = 0x3030303030303030;
  const uint64_t late = second ^ kZeros;
  if (late != 0) return 7 + (63 - std::countl_zero(late)) / 8 + 1;
  return (63 - std::countl_zero(first ^ kZeros)) / 8 + 1;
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
  // Fixed-size copies of sixteen bytes, each followed by the next one or by nothing that
  // counts: the text is laid out without copies of a varying length.
  char digits[32] = {};
  WriteFifteenDigits(m, digits);
  const int count = SignificantLength(digits);
  char* p = out;
  *p = '-';
  p += std::signbit(value) ? 1 : 0;
  const int whole = 15 - s;  // digits before the point, when positive
  if (whole > 0) {
    std::memcpy(p, digits, 16);
    if (count > whole) {
      p[whole] = '.';
      std::memcpy(p + whole + 1, digits + whole, 16);
      ++p;
    }
    p += std::max(whole, count);
  } else {
    // From 1e-4 on: at most three zeros after the point.
    std::memcpy(p, "0.000", 5);
    p += 2 - whole;
    std::memcpy(p, digits, 16);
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
