// The ids of instances as the host sees them: decimal numbers without sign
// for roots, groups and register comments, "group channel" (one blank
// between) for everything that belongs to a channel, and "#n" for instances
// the host created and the file does not hold yet.
#pragma once

#include <cstdint>
#include <string_view>

#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

hx::dsc::WString FormatIndex(uint32_t index);
hx::dsc::WString FormatPair(uint32_t group, uint32_t channel);
// "#" and the number in signed decimal.
hx::dsc::WString FormatTemporary(int32_t number);
bool IsTemporaryId(std::u16string_view id);

// A decimal integer after leading blanks, with an optional sign, read up to
// the first character that is not a digit; 0 when there are no digits.
uint32_t ParseIndex(std::u16string_view text);
// Two such numbers separated by blanks. A missing second number raises eErrInvalidInstance.
void ParsePair(std::u16string_view text, uint32_t& group, uint32_t& channel);

}  // namespace rsx_1_0
