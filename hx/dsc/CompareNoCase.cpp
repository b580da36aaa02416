/*
 * Compares text ignoring case by handing zero-free stretches to the platform's comparison and
 * treating zero units itself. The overloads for views and string objects walk both ranges in full,
 * while those taking a zero-terminated text make a single platform call.
 */
#include "hx/dsc/CompareNoCase.h"

#include "hx/dsc/NumericCast.h"
#include "hx/dsc/osdep/OSException.h"
#include "hx/dsc/osdep/winapi/Compare.h"

namespace hx::dsc {

namespace {

using osdep::winapi::LOCALE_USER_DEFAULT;
using osdep::winapi::NORM_IGNORECASE;

// The platform answers 1, 2 or 3 for less, equal or greater and 0 for failure. Subtracting 2 gives
// -1, 0 or 1, and a failure throws instead of passing as -2.
int MapResult(int result) {
  if (result == 0) HX_DSC_THROW(osdep::WinError);
  return result - 2;
}

int CompareSegment(const char16_t* a, int aLen, const char16_t* b, int bLen) {
  return MapResult(
      osdep::winapi::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, aLen, b, bLen));
}

int CompareSegment(const char* a, int aLen, const char* b, int bLen) {
  return MapResult(
      osdep::winapi::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, aLen, b, bLen));
}

// Walks both ranges together, a zero-free stretch at a time.
template <class Unit>
int CompareRanges(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b) {
  // For A, 0, b against a, 0, C the first stretches are equal, the zeros are skipped as a pair,
  // and b against C gives -1.
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == 0 || b[j] == 0) {
      if (a[i] != b[j]) return a[i] == 0 ? -1 : 1;  // zero units by value
      ++i;
      ++j;
      continue;
    }
    size_t endA = a.find(Unit{0}, i);
    size_t endB = b.find(Unit{0}, j);
    if (endA == a.npos) endA = a.size();
    if (endB == b.npos) endB = b.size();
    const int result = CompareSegment(a.data() + i, NumericCast<int32_t>(endA - i), b.data() + j,
                                      NumericCast<int32_t>(endB - j));
    // Equal stretches end together: at a zero unit or the end of both.
    if (result != 0) return result;
    i = endA;
    j = endB;
  }
  if (i == a.size() && j == b.size()) return 0;
  return i == a.size() ? -1 : 1;
}

}  // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  return CompareRanges(a, b);
}

int CompareNoCase(std::string_view a, std::string_view b) {
  return CompareRanges(a, b);
}

int CompareNoCase(const WString& a, const WString& b) {
  return CompareRanges(a.View(), b.View());
}

int CompareNoCase(const String& a, const String& b) {
  return CompareRanges(a.View(), b.View());
}

int CompareNoCase(const WString& a, const char16_t* b) {
  // Length -1 makes the platform stop at the zero unit, so ab, 0, c equals the text ab here, while
  // the two-WString overload returns 1.
  return CompareSegment(a.c_str(), -1, b ? b : u"", -1);
}

int CompareNoCase(const String& a, const char* b) {
  return CompareSegment(a.c_str(), -1, b ? b : "", -1);
}

}  // namespace hx::dsc
