/*
 * Checks a locale object that classifies characters and changes their case. Construction accepts
 * or refuses the locale name; after that the queries are asked for wide units and for narrow
 * characters read as code page 1252. The expected classes and case forms reach beyond ASCII even
 * for the locale "C", and a Turkish locale must not alter the case forms.
 */
#include "hx/dsc/osdep/CharacterAttributes.h"

#include <gtest/gtest.h>

#include <string>

#include "hx/dsc/Exception.h"
#include "hx/dsc/osdep/winapi/support/TurkishLocale.h"

namespace hx::dsc::osdep {
namespace {

TEST(CharacterAttributes, RefusesNamesTheRuntimeDoesNotAccept) {
  try {
    CharacterAttributes attributes("no_SUCH.locale");
    FAIL() << "nothing thrown";
  } catch (const exception::InvalidArgument2& e) {
    EXPECT_STREQ(e.what(), "Invalid argument(s): bad locale name");
    EXPECT_EQ(e.GetPortableCode(), 0x8ABC700Fu);
  }
  // InvalidArgument is the base of the class caught above, so either of the two satisfies this
  // line.
  EXPECT_THROW(CharacterAttributes(nullptr), exception::InvalidArgument);
  EXPECT_NO_THROW(CharacterAttributes("C"));
  EXPECT_NO_THROW(CharacterAttributes("POSIX"));
}

// The classes a character belongs to, by name, in a fixed order.
std::string ClassesOf(const CharacterAttributes& c, char16_t unit) {
  // Joining all eleven answers into one string makes a row check the classes that must be absent
  // as well as those present.
  std::string out;
  const auto add = [&](bool member, const char* name) {
    if (!member) return;
    if (!out.empty()) out += ' ';
    out += name;
  };
  // The names are added alphabetically, and the rows below have to list them in the same order.
  add(c.IsAlnum(unit), "alnum");
  add(c.IsAlpha(unit), "alpha");
  add(c.IsControl(unit), "cntrl");
  add(c.IsDigit(unit), "digit");
  add(c.IsGraph(unit), "graph");
  add(c.IsLower(unit), "lower");
  add(c.IsPrint(unit), "print");
  add(c.IsPunct(unit), "punct");
  add(c.IsSpace(unit), "space");
  add(c.IsUpper(unit), "upper");
  add(c.IsXDigit(unit), "xdigit");
  return out;
}

TEST(CharacterAttributes, ClassifiesWideCharacters) {
  const CharacterAttributes c("C");
  // A space is printable but has no graph class, while a tab is a control and not printable.
  // U+0663 counts as a digit but not as a hexadecimal one, unlike '7'.
  const struct {
    char16_t unit;
    const char* classes;
  } rows[] = {
      {u'a', "alnum alpha graph lower print xdigit"},
      {u'Q', "alnum alpha graph print upper"},
      {u'7', "alnum digit graph print xdigit"},
      {u' ', "print space"},
      {u'\t', "cntrl space"},
      {u'.', "graph print punct"},
      {0x00E9, "alnum alpha graph lower print"},
      {0x0416, "alnum alpha graph print upper"},  // Cyrillic Zhe
      {0x0663, "alnum digit graph print"},        // Arabic-Indic three
      {0x3000, "print space"},                    // ideographic space
      {0x20AC, "graph print punct"},
      {0x0378, ""},  // unassigned
      {0xDC00, ""},  // surrogate
  };
  for (const auto& row : rows) {
    // The cast prints the unit as a number, which identifies surrogates and unassigned units too.
    EXPECT_EQ(ClassesOf(c, row.unit), row.classes) << static_cast<int>(row.unit);
  }
}

TEST(CharacterAttributes, NarrowCharactersAreCodePage1252) {
  const CharacterAttributes c("C");
  // Where char is signed this value is negative, yet it has to be taken as the byte 0xE9.
  EXPECT_TRUE(c.IsAlpha('\xE9'));
  EXPECT_TRUE(c.IsLower('\xE9'));
  EXPECT_EQ(c.ToUpper('\xE9'), '\xC9');
  // The case change goes by character, not by byte distance: 0xFF is U+00FF, its upper case is
  // U+0178, and that is byte 0x9F.
  EXPECT_EQ(c.ToUpper('\xFF'), '\x9F');  // Ÿ lies among 1252's extra characters
  EXPECT_EQ(c.ToLower('\x8A'), '\x9A');  // Š to š
  EXPECT_EQ(c.ToUpper('\xDF'), '\xDF');  // ß has no one-unit upper case
  EXPECT_EQ(c.ToUpper('\xB5'), '\xB5');  // µ's upper case is not in 1252
  EXPECT_EQ(c.ToUpper('a'), 'A');
  EXPECT_TRUE(c.IsControl('\x81'));  // unassigned byte: its own C1 control
}

TEST(CharacterAttributes, CaseFormsComeFromTheFixedTable) {
  const CharacterAttributes c("C");
  EXPECT_EQ(c.ToUpper(u'i'), u'I');
  EXPECT_EQ(c.ToLower(u'I'), u'i');
  EXPECT_EQ(c.ToUpper(char16_t{0x00FF}), char16_t{0x0178});
  EXPECT_EQ(c.ToLower(char16_t{0x0130}), char16_t{0x0130});
}

TEST(CharacterAttributes, TurkishLocaleKeepsTheFixedCaseForms) {
  hx::test::TurkishLocale turkish;
  if (!turkish.Available()) GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
  // Here Turkish is the object's own locale as well as the process's, and i still pairs with I.
  const CharacterAttributes c("tr_TR.UTF-8");
  EXPECT_EQ(c.ToUpper(u'i'), u'I');
  EXPECT_EQ(c.ToLower(u'I'), u'i');
  EXPECT_EQ(c.ToUpper('i'), 'I');
}

}  // namespace
}  // namespace hx::dsc::osdep
