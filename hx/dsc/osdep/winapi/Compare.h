// String comparison. Every locale compares alike: units are compared one by
// one by their numeric value (after simple case folding when case is
// ignored, see CaseTable.h); the first differing unit decides and a text
// that is a prefix of the other is the smaller. This is an ordinal, not a
// linguistic, order; no result depends on the process locale.
#pragma once

#include <cstdint>

namespace hx::dsc::osdep::winapi {

inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;
inline constexpr uint32_t LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr uint32_t LOCALE_INVARIANT = 0x007F;

inline constexpr uint32_t NORM_IGNORECASE = 0x1;

inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// Keeps CompareStringW's contract: results 1/2/3 (less, equal, greater);
// lengths -1 mean zero-terminated; 0 on failure with the last error 87 (null
// text with a non-zero length, length below -1) or 1004 (flags other than
// NORM_IGNORECASE). The locale is not looked at.
int CompareStringW(uint32_t locale, uint32_t flags, const char16_t* a, int aLen, const char16_t* b,
                   int bLen);

// The same for bytes of the system code page (1252): each byte is taken as
// its 1252 character, the five unassigned bytes as the units of equal value,
// so that distinct bytes never compare equal unless they are case variants.
int CompareStringA(uint32_t locale, uint32_t flags, const char* a, int aLen, const char* b,
                   int bLen);

}  // namespace hx::dsc::osdep::winapi
