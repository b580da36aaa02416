// Name comparison of the reference host's model: the letters A-Z match their
// lower-case forms, every other unit only itself. Fixed, so that lookups do
// not depend on the process's locale.
#pragma once

#include <string_view>

namespace psm::host {

constexpr char16_t FoldAsciiCase(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  return true;
}

}  // namespace psm::host
