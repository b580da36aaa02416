// One fixed, locale-independent table of case mappings and character types
// over the basic plane (generated from the Unicode database by
// gen_case_table.py). Only one-to-one mappings are kept: a unit whose mapping
// would change the length (such as U+00DF to "SS") maps to itself.
#pragma once

#include <cstdint>

namespace hx::dsc::osdep::winapi {

// Simple upper-case mapping of one unit. Keeps CharUpperW's single-character
// form, without any dependence on a locale (so U+0069 is always U+0049).
char16_t CharUpperW(char16_t unit);

// Simple lower-case mapping of one unit, likewise.
char16_t CharLowerW(char16_t unit);

// Simple case folding: the unit that all case variants of a letter share
// (U+03A3, U+03C3 and U+03C2 all fold to U+03C3). What ignoring case means
// for CompareStringW.
char16_t FoldCase(char16_t unit);

// Character type bits (CT_CTYPE1).
inline constexpr uint16_t C1_UPPER = 0x0001;
inline constexpr uint16_t C1_LOWER = 0x0002;
inline constexpr uint16_t C1_DIGIT = 0x0004;
inline constexpr uint16_t C1_SPACE = 0x0008;
inline constexpr uint16_t C1_PUNCT = 0x0010;
inline constexpr uint16_t C1_CNTRL = 0x0020;
inline constexpr uint16_t C1_BLANK = 0x0040;
inline constexpr uint16_t C1_XDIGIT = 0x0080;
inline constexpr uint16_t C1_ALPHA = 0x0100;
inline constexpr uint16_t C1_DEFINED = 0x0200;

inline constexpr uint32_t CT_CTYPE1 = 1;

// The CT_CTYPE1 bits of one unit, from its general category: upper Lu, lower
// Ll, digit Nd, space Zs/Zl/Zp and U+0009..U+000D, U+0085, punct P* and S*,
// cntrl Cc, blank Zs and tab, xdigit ASCII hex digits, alpha L*, defined for
// every assigned non-surrogate unit.
uint16_t CharType1(char16_t unit);

// Keeps GetStringTypeW for CT_CTYPE1 only: fills types[i] for len units (-1:
// zero-terminated, the zero included). Another info type, null pointers or
// len 0 fail with 87 as the last error.
bool GetStringTypeW(uint32_t infoType, const char16_t* src, int len, uint16_t* types);

}  // namespace hx::dsc::osdep::winapi
