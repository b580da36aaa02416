// The runtime library's multi-byte locale functions, for reading text in a
// double-byte code page named by a locale. A locale is one of the code pages
// of CodePage.h, or the "C" locale, in which every byte stands for the unit
// of equal value and no byte leads a pair. No result depends on the process
// locale. A null locale means the runtime's default, the "C" locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hx::dsc::osdep::winapi {

struct RuntimeLocale {
  uint32_t codePage;  // 0: the "C" locale
};
using _locale_t = RuntimeLocale*;

// The category that covers all others (LC_ALL of the runtime).
inline constexpr int kLocaleAllCategories = 0;

// Classification results of _mbsbtype_l.
inline constexpr int _MBC_SINGLE = 0;
inline constexpr int _MBC_LEAD = 1;
inline constexpr int _MBC_TRAIL = 2;
inline constexpr int _MBC_ILLEGAL = -1;

// A new locale for the name, or null when the name is unusable or the
// category is not kLocaleAllCategories. Accepted: "C"; "" (the user default,
// code page 1252); a name ending in ".<code page>" (".932",
// "Japanese_Japan.932", "English_United States.1252") or ".ACP" with a
// supported code page; a language name or tag without a code page
// ("Japanese", "ja-JP", "English", "de-DE", ...), which takes the language's
// ANSI code page. Handles are shared constants; _free_locale is still the
// way to give one back.
_locale_t _create_locale(int category, const char* name);
void _free_locale(_locale_t locale);

// The type of the byte text[index] in the locale's code page, looking at the
// bytes before it: _MBC_LEAD, _MBC_TRAIL, _MBC_SINGLE, or _MBC_ILLEGAL when a
// zero byte comes first or a lead byte is followed by an invalid trail byte.
int _mbsbtype_l(const unsigned char* text, size_t index, _locale_t locale);

// Converts the character at in (at most count bytes) to one unit: returns the
// number of bytes it took (1 or 2), 0 for a zero byte (*out = 0), or -1 when
// the bytes form no character of the code page (*out untouched). A null out
// only measures.
int _mbtowc_l(char16_t* out, const char* in, size_t count, _locale_t locale);

}  // namespace hx::dsc::osdep::winapi
