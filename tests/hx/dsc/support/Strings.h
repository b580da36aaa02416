// Helpers for the string tests: ASCII texts in either unit type, so one
// typed test covers String and WString.
#pragma once

#include <string>

#include "hx/dsc/StringBase.h"

namespace hx::test {

template <class Unit>
std::basic_string<Unit> Text(const char* ascii) {
  std::basic_string<Unit> out;
  for (const char* p = ascii; *p; ++p) out.push_back(static_cast<Unit>(*p));
  return out;
}

template <class Unit>
hx::dsc::StringBase<Unit> Str(const char* ascii) {
  const std::basic_string<Unit> text = Text<Unit>(ascii);
  return hx::dsc::StringBase<Unit>(text.data(), static_cast<uint32_t>(text.size()));
}

// The content as ASCII, for readable comparisons.
template <class Unit>
std::string Ascii(const hx::dsc::StringBase<Unit>& s) {
  std::string out;
  for (Unit unit : s) out.push_back(static_cast<char>(unit));
  return out;
}

}  // namespace hx::test
