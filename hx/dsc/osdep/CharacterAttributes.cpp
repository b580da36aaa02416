/*
 * Answers classification questions by testing the bits CharType1 gives for a unit, and changes
 * case through CharUpperW and CharLowerW. The locale is built and stored, but none of these
 * answers consult it. Narrow characters take a detour: Widen turns the byte into a unit, the unit
 * is tested or mapped, and for case changes Narrow brings the result back to a byte.
 */
#include "hx/dsc/osdep/CharacterAttributes.h"

#include <exception>
#include <stdexcept>

#include "hx/dsc/Exception.h"
#include "hx/dsc/osdep/winapi/CaseTable.h"
#include "hx/dsc/osdep/winapi/CodePage.h"

namespace hx::dsc::osdep {

namespace {

using namespace winapi;  // C1_* bits

// Runs in the constructor's initializer list, so a refused name leaves no object behind. The
// runtime_error handler must come first, since the std::exception handler would catch that type
// too.
std::locale MakeLocale(const char* localeName) {
  try {
    return std::locale(localeName);
  } catch (const std::runtime_error&) {
    // The runtime's refusal of a name; its text differs between runtimes.
    HX_DSC_THROW_OBJECT(exception::InvalidArgument2("bad locale name"));
  } catch (const std::exception& failure) {
    HX_DSC_THROW_OBJECT(exception::InvalidArgument2(failure.what()));
  }
}

// True when at least one of the given bits is set, which lets IsAlnum ask for two classes at once.
bool Has(char16_t unit, uint16_t bits) {
  return (CharType1(unit) & bits) != 0;
}

}  // namespace

CharacterAttributes::CharacterAttributes(const char* localeName)
    : locale_(MakeLocale(localeName)) {}

bool CharacterAttributes::IsAlnum(char16_t unit) const {
  return Has(unit, C1_ALPHA | C1_DIGIT);
}
bool CharacterAttributes::IsAlpha(char16_t unit) const {
  return Has(unit, C1_ALPHA);
}
bool CharacterAttributes::IsControl(char16_t unit) const {
  return Has(unit, C1_CNTRL);
}
bool CharacterAttributes::IsDigit(char16_t unit) const {
  return Has(unit, C1_DIGIT);
}
// The defined bit is required because an unassigned unit has neither the space nor the control bit
// and would otherwise pass.
bool CharacterAttributes::IsGraph(char16_t unit) const {
  const uint16_t type = CharType1(unit);
  return (type & C1_DEFINED) != 0 && (type & (C1_SPACE | C1_CNTRL)) == 0;
}
bool CharacterAttributes::IsLower(char16_t unit) const {
  return Has(unit, C1_LOWER);
}
// Tab carries both the blank and the control bit, so the second test keeps it out while U+0020
// passes.
bool CharacterAttributes::IsPrint(char16_t unit) const {
  return IsGraph(unit) || (Has(unit, C1_BLANK) && !Has(unit, C1_CNTRL));
}
bool CharacterAttributes::IsPunct(char16_t unit) const {
  return Has(unit, C1_PUNCT);
}
bool CharacterAttributes::IsSpace(char16_t unit) const {
  return Has(unit, C1_SPACE);
}
bool CharacterAttributes::IsUpper(char16_t unit) const {
  return Has(unit, C1_UPPER);
}
bool CharacterAttributes::IsXDigit(char16_t unit) const {
  return Has(unit, C1_XDIGIT);
}
char16_t CharacterAttributes::ToUpper(char16_t unit) const {
  return CharUpperW(unit);
}
char16_t CharacterAttributes::ToLower(char16_t unit) const {
  return CharLowerW(unit);
}

// Byte 0xFF widens to U+00FF, whose upper case U+0178 narrows to 0x9F. Byte 0xB5 maps to U+039C,
// which 1252 lacks, so it comes back unchanged.
char CharacterAttributes::ToUpper(char byte) const {
  return Narrow(CharUpperW(Widen(byte)), byte);
}
char CharacterAttributes::ToLower(char byte) const {
  return Narrow(CharLowerW(Widen(byte)), byte);
}

char16_t CharacterAttributes::Widen(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  const char16_t unit = Windows1252ToUnit(value);
  return unit == 0xFFFF ? static_cast<char16_t>(value) : unit;
}

// The result count alone is not enough: a unit without a 1252 byte still yields one byte, '?', and
// only usedDefault reveals the substitution.
char CharacterAttributes::Narrow(char16_t unit, char otherwise) {
  char byte = 0;
  int usedDefault = 0;
  if (WideCharToMultiByte(CP_WINDOWS_1252, 0, &unit, 1, &byte, 1, nullptr, &usedDefault) != 1 ||
      usedDefault) {
    return otherwise;
  }
  return byte;
}

}  // namespace hx::dsc::osdep
