#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"

namespace hx::util::conv {

// One element of a time pattern: a run of one repeated character. It is a field when its first
// character is a pattern letter of the format, its width being its length; otherwise it is
// literal text.
using PatternElement = hx::dsc::WString;

}  // namespace hx::util::conv

// The parts that both time formats share.
namespace hx::util::conv::detail {

using FieldList = std::vector<std::u16string_view>;

// The canonical letters, in the order of the letters text of SetLocalizedPattern.
inline constexpr std::u16string_view kCanonicalLetters = u"YMDhmsfpP";

inline bool IsAmPmLetter(char16_t c) {
  return c == u'P' || c == u'p';
}

// Cuts the pattern wherever the character changes; with mergeAmPm, P and p count as one.
std::vector<PatternElement> CutPattern(std::u16string_view pattern, bool mergeAmPm);

// The pattern with each character found in letters (first occurrence, positions 0 to 8)
// replaced by the canonical letter of that position.
hx::dsc::WString TranslateLocalizedPattern(std::u16string_view pattern,
                                           std::u16string_view letters);

// Fixed-width mode: two field elements in a row (an AM/PM element right after a field does not
// count when amPmIsField is set).
bool IsFixedWidth(const std::vector<PatternElement>& elements, std::u16string_view fieldLetters,
                  bool amPmIsField);

// The text cut into fields, one per element index (see the two parse modes of the formats).
FieldList SplitFixedWidth(const std::vector<PatternElement>& elements, std::u16string_view text);
FieldList SplitBySeparators(const std::vector<PatternElement>& elements, std::u16string_view text,
                            bool amPmIsField);

// Appends value in decimal, padded with '0' to at least width characters (a sign counts).
void AppendNumber(hx::dsc::WString& out, int64_t value, size_t width);

// Appends the decimals of a fraction field of the given width: width decimals, or one more when
// the next decimal is not '0'. Printed as with "%.10f" in the C locale; a fraction that prints as
// 1 is written as 0.9999999999 so that it never reads as the start of the same second.
void AppendFraction(hx::dsc::WString& out, double fraction, size_t width);

// The low bytes of a field read as a decimal integer (clamped to 32 bits), and as the decimals
// of a fraction ("0." followed by the field). scratch holds the narrowed text.
int32_t ReadFieldNumber(std::u16string_view field, std::vector<char>& scratch);
double ReadFieldFraction(std::u16string_view field, std::vector<char>& scratch);

}  // namespace hx::util::conv::detail
