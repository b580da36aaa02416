#pragma once

#include <cstdint>

namespace hx::util::conv {

// Converts the decimal number at the start of a zero-terminated text to the double nearest to
// it (ties to even, subnormals included), without regard to the process locale.
//
// Accepted: leading white space (space, tab, 0x0A to 0x0D), an optional sign, decimal digits
// with at most one '.', an optional exponent ('e', 'E', 'd' or 'D', then '+', ' ' or '-', then
// digits). Every digit counts, however many there are; the time taken is linear in the length of
// the number. A magnitude from halfway above the largest double on is infinite, one up to half
// the smallest subnormal zero, either with the sign. Without any digit the result is 0 (negative
// zero for "-0" and the like). Anything after the number is ignored; when end is given it receives
// the position after the last character that belongs to the number, or text itself when no digit
// was found. An exponent letter that is not followed by a digit does not belong to the number.
double DecimalToDouble(const char* text, const char** end = nullptr);
double DecimalToDouble(const char16_t* text, const char16_t** end = nullptr);

// The nearest double to digits * 10^exponent10 (any 64-bit digits, any exponent).
double ScaleDecimal(uint64_t digits, int exponent10);

}  // namespace hx::util::conv
