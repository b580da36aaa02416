// Character classification bound to a named locale. The name must be one the
// C++ runtime accepts (otherwise InvalidArgument2 "Invalid argument(s): bad
// locale name", or the failure's own text as detail); the answers, however,
// come from the platform's fixed tables for the basic plane (CaseTable.h), so
// that no result depends on a locale's data: classes follow the Unicode
// general category, case forms the simple one-to-one mappings. A narrow
// character is taken as its character in the system code page (1252); its
// case form is given back in 1252 when it exists there, else the character
// is returned unchanged.
#pragma once

#include <cstdint>
#include <locale>

namespace hx::dsc::osdep {

class CharacterAttributes {
 public:
  explicit CharacterAttributes(const char* localeName);

  bool IsAlnum(char16_t unit) const;    // alpha or digit
  bool IsAlpha(char16_t unit) const;    // letters (L*)
  bool IsControl(char16_t unit) const;  // Cc
  bool IsDigit(char16_t unit) const;    // decimal digits (Nd)
  bool IsGraph(char16_t unit) const;    // assigned, not space, not control
  bool IsLower(char16_t unit) const;    // Ll
  bool IsPrint(char16_t unit) const;    // graph or blank
  bool IsPunct(char16_t unit) const;    // punctuation and symbols (P*, S*)
  bool IsSpace(char16_t unit) const;    // Zs, Zl, Zp, U+0009..U+000D, U+0085
  bool IsUpper(char16_t unit) const;    // Lu
  bool IsXDigit(char16_t unit) const;   // 0-9, A-F, a-f
  char16_t ToUpper(char16_t unit) const;
  char16_t ToLower(char16_t unit) const;

  bool IsAlnum(char byte) const { return IsAlnum(Widen(byte)); }
  bool IsAlpha(char byte) const { return IsAlpha(Widen(byte)); }
  bool IsControl(char byte) const { return IsControl(Widen(byte)); }
  bool IsDigit(char byte) const { return IsDigit(Widen(byte)); }
  bool IsGraph(char byte) const { return IsGraph(Widen(byte)); }
  bool IsLower(char byte) const { return IsLower(Widen(byte)); }
  bool IsPrint(char byte) const { return IsPrint(Widen(byte)); }
  bool IsPunct(char byte) const { return IsPunct(Widen(byte)); }
  bool IsSpace(char byte) const { return IsSpace(Widen(byte)); }
  bool IsUpper(char byte) const { return IsUpper(Widen(byte)); }
  bool IsXDigit(char byte) const { return IsXDigit(Widen(byte)); }
  char ToUpper(char byte) const;
  char ToLower(char byte) const;

  const std::locale& GetLocale() const { return locale_; }

 private:
  // The 1252 character of a byte (the byte's value for unassigned bytes).
  static char16_t Widen(char byte);
  // The 1252 byte of a unit, or `otherwise`.
  static char Narrow(char16_t unit, char otherwise);

  std::locale locale_;
};

}  // namespace hx::dsc::osdep
