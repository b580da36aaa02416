/*
 * Compares pairs of UTF-16 and byte strings through the Windows-style calls and checks the CSTR_
 * result codes. The wide tests go from explicit counts to -1 for zero-terminated input, and the
 * byte tests repeat the idea for code page 1252. A refused call returns 0, which is none of the
 * orderings, and leaves its reason in the last error, so those tests clear that value before the
 * call. The last test repeats a few pairs under a Turkish locale, which must not change a result.
 */
#include "hx/dsc/osdep/winapi/Compare.h"

#include <gtest/gtest.h>

#include <string>

#include "hx/dsc/osdep/winapi/Error.h"
#include "support/TurkishLocale.h"

namespace hx::dsc::osdep::winapi {
namespace {

// Passes real sizes instead of -1, so a zero unit inside a row is compared like any other unit.
int CompareW(const std::u16string& a, const std::u16string& b, uint32_t flags) {
  return CompareStringW(LOCALE_USER_DEFAULT, flags, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size()));
}

struct WideRow {
  std::u16string a, b;
  uint32_t flags;
  int expected;
};

TEST(CompareStringW, OrdersFoldedUnitsOneByOne) {
  // The first differing folded unit decides: "abd" against "ABC" gives 'd' 0x64 over 'c' 0x63.
  // Folding to upper case would turn the '_' row round, as 'A' 0x41 lies below '_' 0x5F. The sigma
  // row needs the final form U+03C2 to match U+03C3.
  const WideRow rows[] = {
      {u"TIME", u"Time", NORM_IGNORECASE, CSTR_EQUAL},
      {u"TIME", u"Time", 0, CSTR_LESS_THAN},  // 'I' 0x49 < 'i' 0x69
      {u"abc", u"abc", 0, CSTR_EQUAL},
      {u"abc", u"abcd", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"abcd", u"ABC", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"abd", u"ABC", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"", u"", NORM_IGNORECASE, CSTR_EQUAL},
      {u"", u"a", NORM_IGNORECASE, CSTR_LESS_THAN},
      // Folding goes to lower case: 'A' compares as 'a' (0x61), above '_'.
      {u"_", u"A", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", NORM_IGNORECASE, CSTR_EQUAL},
      {u"\u03A3\u0391\u03A3", u"\u03C3\u03B1\u03C2", NORM_IGNORECASE, CSTR_EQUAL},
      // One-to-one only: sharp s is not "ss".
      {u"stra\u00DFe", u"STRASSE", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"\u1E9E", u"\u00DF", NORM_IGNORECASE, CSTR_EQUAL},
      {u"\u0130", u"i", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {std::u16string(u"a\0b", 3), std::u16string(u"A\0C", 3), NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"\uFFFF", std::u16string(1, char16_t{0xD800}), 0, CSTR_GREATER_THAN},  // unit value
  };
  for (const WideRow& row : rows) {
    // The units are narrowed to char for the failure message only; the comparison sees them whole.
    EXPECT_EQ(CompareW(row.a, row.b, row.flags), row.expected)
        << std::string(row.a.begin(), row.a.end()) << " / "
        << std::string(row.b.begin(), row.b.end());
  }
}

TEST(CompareStringW, ZeroTerminatedAndCountedLengths) {
  EXPECT_EQ(CompareStringW(0x400, NORM_IGNORECASE, u"Name", -1, u"NAME", -1), CSTR_EQUAL);
  // One side may be terminated and the other counted: the 4 cuts "NAMEx" before the 'x'.
  EXPECT_EQ(CompareStringW(0x400, NORM_IGNORECASE, u"Name", -1, u"NAMEx", 4), CSTR_EQUAL);
  // With -1 the string ends at its first zero, so only "Na" takes part.
  EXPECT_EQ(CompareStringW(0x400, NORM_IGNORECASE, u"Na\0me", -1, u"NA", -1), CSTR_EQUAL);
  // A null pointer is accepted with count 0 and equals the empty string; with count 1 it is
  // refused, as the next test shows.
  EXPECT_EQ(CompareStringW(0x400, 0, nullptr, 0, u"", -1), CSTR_EQUAL);
}

TEST(CompareStringW, FailuresReturnZeroAndSetTheLastError) {
  SetLastError(0);
  // The strings are equal, so a result of 0 shows that the flag is refused rather than ignored.
  EXPECT_EQ(CompareStringW(0x400, 0x2, u"a", 1, u"a", 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  SetLastError(0);
  EXPECT_EQ(CompareStringW(0x400, 0, nullptr, 1, u"a", 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // A count of -2 is an error; it is not read as another way to say zero-terminated.
  EXPECT_EQ(CompareStringW(0x400, 0, u"a", -2, u"a", 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CompareStringA, TakesBytesAsCodePage1252) {
  struct Row {
    const char* a;
    const char* b;
    uint32_t flags;
    int expected;
  };
  // Š 0x8A and š 0x9A lie 0x10 apart, not 0x20 as in ASCII, so folding has to go through the code
  // page. As a signed char 0xE9 would be negative and sort below 'z' 0x7A.
  const Row rows[] = {
      {"TIME", "time", NORM_IGNORECASE, CSTR_EQUAL},
      {"TIME", "time", 0, CSTR_LESS_THAN},
      {"\xC9t\xE9", "\xE9T\xC9", NORM_IGNORECASE, CSTR_EQUAL},  // É/é
      {"\x8A", "\x9A", NORM_IGNORECASE, CSTR_EQUAL},            // Š/š
      {"\xFF", "\x9F", NORM_IGNORECASE, CSTR_EQUAL},            // ÿ/Ÿ
      {"\xE9", "z", 0, CSTR_GREATER_THAN},                      // unsigned bytes
      {"\x81", "\x8D", NORM_IGNORECASE, CSTR_LESS_THAN},        // unassigned stay apart
      {"\x81", "", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {"ab", "abc", NORM_IGNORECASE, CSTR_LESS_THAN},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CompareStringA(0x400, row.flags, row.a, -1, row.b, -1), row.expected)
        << row.a << " / " << row.b;
  }
  // Both counts stop after two bytes, so 'x' and 'Y' are not looked at.
  EXPECT_EQ(CompareStringA(0x400, NORM_IGNORECASE, "ABx", 2, "abY", 2), CSTR_EQUAL);
  SetLastError(0);
  EXPECT_EQ(CompareStringA(0x400, 0x10000, "a", 1, "a", 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(CompareString, DoesNotFollowTheProcessLocale) {
  // Turkish rules lower 'I' to dotless U+0131, which would make "TIME" and "Time" differ, and
  // lower U+0130 to 'i', which would make the last pair equal.
  hx::test::TurkishLocale turkish;
  if (!turkish.Available()) GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"TIME", -1, u"Time", -1),
            CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "TIME", -1, "Time", -1),
            CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"\u0130", -1, u"i", -1),
            CSTR_GREATER_THAN);
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
