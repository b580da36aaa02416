// Numbers as text for the tool's outputs and inputs, always in the C locale
// whatever the process locale says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace psmtool {

// Appends the shortest text that reads back as exactly `value` ("1.5",
// "-2", "1e+20", "inf", "nan").
void AppendShortest(std::string& out, double value);
std::string Shortest(double value);

// `value` with at most `digits` significant digits, in the shorter of fixed
// and exponent notation.
std::string General(double value, int digits);

// Reads a whole text as a number: surrounding spaces and Tabs are ignored, a
// leading '+' is accepted, "nan" and "inf" in any case too. Nothing else
// may follow the number. No value for an empty or malformed text.
std::optional<double> ParseNumber(std::string_view text);

// Reads a whole text as a non-negative integer of decimal digits.
std::optional<unsigned long long> ParseUnsigned(std::string_view text);

}  // namespace psmtool
