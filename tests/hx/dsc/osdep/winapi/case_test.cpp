/*
 * Checks the fixed tables behind case mapping, case folding and character types for single UTF-16
 * units. Chosen rows cover the exceptions of Unicode casing, then a sweep over all 65536 values
 * tests that folding agrees with the case mappings. Comparisons with the C library confirm the
 * ASCII part, and a Turkish process locale must change nothing. The string form of the type query
 * is checked for its length rules and its errors.
 */
#include "hx/dsc/osdep/winapi/CaseTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cwctype>

#include "hx/dsc/osdep/winapi/Error.h"
#include "support/TurkishLocale.h"

namespace hx::dsc::osdep::winapi {
namespace {

struct CaseRow {
  // The input unit, followed by the three results expected for it.
  char16_t unit, upper, lower, fold;
  const char* what;
};

TEST(CaseTable, MapsAndFoldsOneToOne) {
  // A result is one unit, so a character whose full mapping needs two is kept: sharp s stays
  // U+00DF. Folding is not the same as lowering: final sigma U+03C2 is its own lower case but
  // folds to U+03C3, and Cherokee folds towards the capital U+13A0.
  const CaseRow rows[] = {
      {u'a', u'A', u'a', u'a', "ASCII lower"},
      {u'Z', u'Z', u'z', u'z', "ASCII upper"},
      {u'5', u'5', u'5', u'5', "digit"},
      {u'i', u'I', u'i', u'i', "i is never dotted I"},
      {0x0130, 0x0130, 0x0130, 0x0130, "dotted I lowers to two units: kept"},
      {0x0131, u'I', 0x0131, 0x0131, "dotless i"},
      {0x00DF, 0x00DF, 0x00DF, 0x00DF, "sharp s uppers to SS: kept"},
      {0x1E9E, 0x1E9E, 0x00DF, 0x00DF, "capital sharp s folds simply"},
      {0x00E9, 0x00C9, 0x00E9, 0x00E9, "e acute"},
      {0x00FF, 0x0178, 0x00FF, 0x00FF, "y diaeresis leaves Latin-1"},
      {0x03A3, 0x03A3, 0x03C3, 0x03C3, "capital sigma"},
      {0x03C2, 0x03A3, 0x03C2, 0x03C3, "final sigma folds to sigma"},
      {0x00B5, 0x039C, 0x00B5, 0x03BC, "micro sign folds to mu"},
      {0x017F, u'S', 0x017F, u's', "long s"},
      {0x01C5, 0x01C4, 0x01C6, 0x01C6, "title-case digraph"},
      {0x212A, 0x212A, u'k', u'k', "Kelvin sign"},
      {0x2126, 0x2126, 0x03C9, 0x03C9, "Ohm sign"},
      {0x13A0, 0x13A0, 0xAB70, 0x13A0, "Cherokee folds to upper case"},
      {0xAB70, 0x13A0, 0xAB70, 0x13A0, "Cherokee small letter"},
      {0xFF21, 0xFF21, 0xFF41, 0xFF41, "full-width A"},
      {0x1F88, 0x1F88, 0x1F80, 0x1F80, "Greek with prosgegrammeni"},
      {0xD800, 0xD800, 0xD800, 0xD800, "surrogate"},
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, "noncharacter"},
  };
  for (const CaseRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(CharUpperW(row.unit), row.upper);
    EXPECT_EQ(CharLowerW(row.unit), row.lower);
    EXPECT_EQ(FoldCase(row.unit), row.fold);
  }
}

TEST(CaseTable, FoldingIsConsistentOverTheWholePlane) {
  // Counting gives one failure at the end where a check per unit could print thousands.
  int broken = 0;
  // The counter is wider than a unit; a char16_t would wrap from 0xFFFF to 0 and the loop would
  // not end.
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const auto unit = static_cast<char16_t>(u);
    const char16_t fold = FoldCase(unit);
    if (FoldCase(fold) != fold) ++broken;  // folding twice changes nothing
    // A letter's case forms fold alike; only the dotless i uppers to a letter
    // (I) that folds elsewhere.
    if (unit != 0x0131 && FoldCase(CharUpperW(unit)) != fold) ++broken;
    if (FoldCase(CharLowerW(unit)) != fold) ++broken;
  }
  EXPECT_EQ(broken, 0);
}

TEST(CaseTable, AsciiAgreesWithTheCLocale) {
  // Stops at 127 because the "C" locale changes the case of ASCII letters alone, while the table
  // goes further.
  for (int c = 0; c < 128; ++c) {
    EXPECT_EQ(CharUpperW(static_cast<char16_t>(c)), std::toupper(c)) << c;
    EXPECT_EQ(CharLowerW(static_cast<char16_t>(c)), std::tolower(c)) << c;
  }
}

TEST(CaseTable, DoesNotFollowTheProcessLocale) {
  hx::test::TurkishLocale turkish;
  if (!turkish.Available()) GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
  // The locale itself is Turkish: its upper case of i is the dotted I.
  ASSERT_EQ(std::towupper(static_cast<wint_t>('i')), 0x0130u);
  // The assertion above shows that the Turkish rules are in force, without which these results
  // would prove little.
  EXPECT_EQ(CharUpperW(u'i'), u'I');
  EXPECT_EQ(CharLowerW(u'I'), u'i');
  EXPECT_EQ(FoldCase(u'I'), u'i');
  EXPECT_EQ(CharUpperW(0x00E9), 0x00C9);
}

struct TypeRow {
  char16_t unit;
  // The complete set of flags: the loop compares for equality, so an extra flag fails just as a
  // missing one does.
  uint16_t bits;
  const char* what;
};

TEST(CharacterTypes, FollowTheGeneralCategory) {
  // C1_DEFINED marks an assigned character, so a combining mark has that flag alone and an
  // unassigned unit has none. A tab is both blank and control; a line feed is a control and a
  // space but not blank.
  const TypeRow rows[] = {
      {u'A', C1_UPPER | C1_ALPHA | C1_XDIGIT | C1_DEFINED, "A"},
      {u'g', C1_LOWER | C1_ALPHA | C1_DEFINED, "g"},
      {u'7', C1_DIGIT | C1_XDIGIT | C1_DEFINED, "7"},
      {u' ', C1_SPACE | C1_BLANK | C1_DEFINED, "space"},
      {u'\t', C1_SPACE | C1_BLANK | C1_CNTRL | C1_DEFINED, "tab"},
      {u'\n', C1_SPACE | C1_CNTRL | C1_DEFINED, "line feed"},
      {u'\x01', C1_CNTRL | C1_DEFINED, "control"},
      {u'!', C1_PUNCT | C1_DEFINED, "!"},
      {u'+', C1_PUNCT | C1_DEFINED, "+ is a symbol"},
      {0x20AC, C1_PUNCT | C1_DEFINED, "euro sign"},
      {0x00E9, C1_LOWER | C1_ALPHA | C1_DEFINED, "e acute"},
      {0x01C5, C1_ALPHA | C1_DEFINED, "title case: neither upper nor lower"},
      {0x0660, C1_DIGIT | C1_DEFINED, "Arabic-Indic zero"},
      {0x00A0, C1_SPACE | C1_BLANK | C1_DEFINED, "no-break space"},
      {0x2028, C1_SPACE | C1_DEFINED, "line separator"},
      {0x4E00, C1_ALPHA | C1_DEFINED, "ideograph"},
      {0x0301, C1_DEFINED, "combining mark"},
      {0x0378, 0, "unassigned"},
      {0xD800, 0, "surrogate"},
  };
  for (const TypeRow& row : rows) EXPECT_EQ(CharType1(row.unit), row.bits) << row.what;
}

TEST(CharacterTypes, StringFormKeepsTheWindowsContract) {
  // Length -1 means zero-terminated, so "a1" fills three entries.
  uint16_t types[4] = {};
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u"a1", -1, types));
  EXPECT_EQ(types[0], CharType1(u'a'));
  EXPECT_EQ(types[1], CharType1(u'1'));
  EXPECT_EQ(types[2], CharType1(0));  // the zero is included
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u"xy", 1, types));
  // 'a' is a hexadecimal digit and 'x' is not, so an entry left over from the first call would be
  // noticed.
  EXPECT_EQ(types[0], CharType1(u'x'));

  // Cleared first, so that the error read afterwards comes from the call under test.
  SetLastError(0);
  EXPECT_FALSE(GetStringTypeW(2, u"a", 1, types));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(GetStringTypeW(CT_CTYPE1, nullptr, 1, types));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
