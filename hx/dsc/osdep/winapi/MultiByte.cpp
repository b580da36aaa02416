/*
 * Classifies and converts bytes of single-byte and Shift-JIS text according to a locale, which is
 * reduced to a code page number. _create_locale turns a name into that number and hands out the
 * matching entry of a static table; the other functions read the number back from the handle, with
 * null counting as the "C" locale. Only code page 932 has lead and trail bytes, so for the other
 * code pages each byte is a character of its own.
 */
#include "hx/dsc/osdep/winapi/MultiByte.h"

#include <cstring>

#include "hx/dsc/osdep/winapi/CodePage.h"

namespace hx::dsc::osdep::winapi {

namespace {

constexpr uint32_t kCLocale = 0;

bool IsSupportedCodePage(uint32_t codePage) {
  return codePage == CP_WINDOWS_1252 || codePage == CP_SHIFT_JIS || codePage == CP_US_ASCII;
}

bool IsLeadByte(uint32_t codePage, unsigned char byte) {
  return codePage == CP_SHIFT_JIS &&
         ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

bool IsTrailByte(uint32_t codePage, unsigned char byte) {
  // The range overlaps ASCII letters and the lead bytes, so a byte value alone does not tell a
  // trail byte: 0x41 is the letter A or the second half of a pair, depending on what precedes it.
  return codePage == CP_SHIFT_JIS && byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive comparison of [first, first + length) with a lower-case word.
bool EqualsWord(const char* first, size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (Lower(first[i]) != word[i]) return false;
  }
  return true;
}

// The ANSI code page of a language given by its English name or its
// two-letter code (the part of a tag before '-' or '_'); 0 when unknown.
uint32_t LanguageCodePage(const char* name, size_t length) {
  size_t language = 0;
  while (language < length && name[language] != '-' && name[language] != '_') ++language;
  static constexpr const char* kJapanese[] = {"japanese", "ja", "jpn"};
  static constexpr const char* kWestern[] = {
      "english", "en",       "german",    "de",       "french",  "fr",         "spanish",
      "es",      "italian",  "it",        "dutch",    "nl",      "portuguese", "pt",
      "swedish", "sv",       "norwegian", "no",       "nb",      "danish",     "da",
      "finnish", "fi",       "icelandic", "is",       "catalan", "ca",         "basque",
      "eu",      "galician", "gl",        "american", "british"};
  // Comparing the part before the separator lets a tag match by its language: "ja-JP" is cut to
  // "ja" and gives code page 932.
  for (const char* word : kJapanese) {
    if (EqualsWord(name, language, word) || EqualsWord(name, length, word)) return CP_SHIFT_JIS;
  }
  for (const char* word : kWestern) {
    if (EqualsWord(name, language, word) || EqualsWord(name, length, word)) {
      return CP_WINDOWS_1252;
    }
  }
  return 0;
}

// The code page of a locale name; kCLocale for "C"; false when unusable.
bool CodePageOfName(const char* name, uint32_t& codePage) {
  if (name == nullptr) return false;
  if (std::strcmp(name, "C") == 0) {
    codePage = kCLocale;
    return true;
  }
  if (*name == '\0') {
    codePage = CP_WINDOWS_1252;
    return true;
  }
  const char* dot = std::strrchr(name, '.');
  if (dot != nullptr) {
    const char* suffix = dot + 1;
    if (EqualsWord(suffix, std::strlen(suffix), "acp")) {
      codePage = CP_WINDOWS_1252;
    } else {
      // At most five digits pass, so the number stays below 100000 and cannot overflow.
      if (*suffix == '\0' || std::strlen(suffix) > 5) return false;
      uint32_t number = 0;
      for (const char* c = suffix; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        number = number * 10 + static_cast<uint32_t>(*c - '0');
      }
      codePage = number;
    }
    // Zero is not in the supported set, so ".0" is refused and cannot pass for the "C" locale.
    return IsSupportedCodePage(codePage);
  }
  codePage = LanguageCodePage(name, std::strlen(name));
  return codePage != 0;
}

uint32_t CodePageOf(_locale_t locale) {
  return locale == nullptr ? kCLocale : locale->codePage;
}

}  // namespace

// A locale is nothing but its code page, so the handles are shared constants
// and creating one never fails for lack of memory.
static RuntimeLocale gLocales[] = {{kCLocale}, {CP_WINDOWS_1252}, {CP_SHIFT_JIS}, {CP_US_ASCII}};

_locale_t _create_locale(int category, const char* name) {
  if (category != kLocaleAllCategories) return nullptr;
  uint32_t codePage = 0;
  if (!CodePageOfName(name, codePage)) return nullptr;
  // The handle points into the static table, so equal code pages share one handle and it stays
  // valid after _free_locale, which does nothing.
  for (RuntimeLocale& locale : gLocales) {
    if (locale.codePage == codePage) return &locale;
  }
  return nullptr;
}

void _free_locale(_locale_t) {}

int _mbsbtype_l(const unsigned char* text, size_t index, _locale_t locale) {
  const uint32_t codePage = CodePageOf(locale);
  int type = _MBC_SINGLE;
  // The scan starts at the first byte because each role depends on the one before. For 0x83 0x41
  // in code page 932, index 0 gives _MBC_LEAD and index 1 _MBC_TRAIL; after a trail byte the next
  // one is judged afresh.
  for (size_t i = 0; i <= index; ++i) {
    const unsigned char byte = text[i];
    if (i < index && byte == 0) return _MBC_ILLEGAL;
    if (type == _MBC_LEAD) {
      if (!IsTrailByte(codePage, byte)) return _MBC_ILLEGAL;
      type = _MBC_TRAIL;
    } else {
      type = IsLeadByte(codePage, byte) ? _MBC_LEAD : _MBC_SINGLE;
    }
  }
  return type;
}

int _mbtowc_l(char16_t* out, const char* in, size_t count, _locale_t locale) {
  if (in == nullptr || count == 0) return -1;
  const unsigned char first = static_cast<unsigned char>(in[0]);
  if (first == 0) {
    if (out != nullptr) *out = 0;
    return 0;
  }
  const uint32_t codePage = CodePageOf(locale);
  if (codePage == kCLocale) {
    if (out != nullptr) *out = first;
    return 1;
  }
  const int length = IsLeadByte(codePage, first) ? 2 : 1;
  // A lead byte with count 1 ends here, before the conversion would read a second byte that the
  // caller did not offer.
  if (static_cast<size_t>(length) > count) return -1;
  // The conversion writes to a local unit, so that out keeps its value when the bytes turn out to
  // be invalid.
  char16_t unit = 0;
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in, length, &unit, 1) != 1) return -1;
  if (out != nullptr) *out = unit;
  return length;
}

}  // namespace hx::dsc::osdep::winapi
