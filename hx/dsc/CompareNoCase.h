// Case-insensitive comparison of names and keywords, through the platform's
// CompareStringW / CompareStringA with the user default locale and the
// ignore-case flag: one fixed case-folding table, never the process locale;
// folded units are compared one by one, a prefix is the smaller. Results are
// -1, 0 and 1.
#pragma once

#include <string>
#include <string_view>

#include "hx/dsc/StringBase.h"

namespace hx::dsc {

// Ranges may hold zero units: each zero-free stretch the two have in common
// is compared ignoring case, zero units by value, and when one range ends
// first it is the smaller.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::string_view a, std::string_view b);

int CompareNoCase(const WString& a, const WString& b);
int CompareNoCase(const String& a, const String& b);

// The string up to its first zero unit against a zero-terminated text (null
// is the empty text).
int CompareNoCase(const WString& a, const char16_t* b);
int CompareNoCase(const String& a, const char* b);

namespace compare_detail {

inline std::u16string_view ViewOf(const WString& text) {
  return text.View();
}
inline std::u16string_view ViewOf(std::u16string_view text) {
  return text;
}
inline std::u16string_view ViewOf(const std::u16string& text) {
  return text;
}
inline std::u16string_view ViewOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}
inline std::string_view ViewOf(const String& text) {
  return text.View();
}
inline std::string_view ViewOf(std::string_view text) {
  return text;
}
inline std::string_view ViewOf(const std::string& text) {
  return text;
}
inline std::string_view ViewOf(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace compare_detail

// Orders names ignoring case: the ordering of name-keyed containers.
// Transparent, so a std::map<WString, T, LessNoCase> can be searched with a
// std::u16string_view or a zero-terminated text.
struct LessNoCase {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return CompareNoCase(compare_detail::ViewOf(a), compare_detail::ViewOf(b)) < 0;
  }
};

// Equality ignoring case, transparent like LessNoCase.
struct EqualNoCase {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return CompareNoCase(compare_detail::ViewOf(a), compare_detail::ViewOf(b)) == 0;
  }
};

}  // namespace hx::dsc
