#include "util/conv/DoubleToText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace hx::util::conv {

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
  char text[kDoubleTextSize];
  const auto printed = std::to_chars(text, text + sizeof text, value, std::chars_format::general,
                                     std::clamp(digits, 1, 17));
  double rounded = value;
  std::from_chars(text, printed.ptr, rounded);
  return rounded;
}

}  // namespace hx::util::conv
