// Doubles as text the way measurement files have always held them: printf's
// "%.15g" layout with fifteen significant digits, or the sixteen or seventeen
// a value needs to be read back exactly; and the rounding of a computed
// value to a number of significant digits.
#pragma once

#include <cstddef>

namespace hx::util::conv {

// The digits a value is written with at least.
constexpr int kWrittenDigits = 15;

// Room that DoubleToText needs ("-1.2345678901234567e-308" and the fixed-size copies it
// lays its text out with).
constexpr size_t kDoubleTextSize = 40;

// Writes a finite `value` from `out` on and returns the end (no terminating
// zero): "%.*g" with P = max(15, the shortest digits that give the value
// back), so "0.1", "1e+15", "1e-05", "0.30000000000000004". The decimal
// point is always '.'. A value that is not finite has no text: nothing is
// written and `out` comes back.
char* DoubleToText(double value, char* out);

// `value` rounded to `digits` significant digits (1 to 17), as "%.*g" with
// that precision and reading back would give it. Not finite stays as it is.
double RoundToDigits(double value, int digits);

}  // namespace hx::util::conv
