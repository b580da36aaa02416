/*
 * Pins down comparison of texts without regard to case, wide and narrow, and the two function
 * objects that offer it as an order and as an equality test. The first table is run through
 * WString objects in both directions and through plain views, so all three calls have to agree on
 * a row. Later tests cover zero-terminated arguments, narrow text in the system code page and a
 * process locale with other case rules. The last two use the function objects with mixed argument
 * types, once as the order of a map.
 */
#include "hx/dsc/CompareNoCase.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hx/dsc/osdep/winapi/support/TurkishLocale.h"

namespace hx::dsc {
namespace {

TEST(CompareNoCase, IgnoresCaseOfWideTexts) {
  struct Row {
    std::u16string a, b;
    // Exactly -1, 0 or 1, not just a sign, because the loop compares with EXPECT_EQ and expects
    // the negated value for swapped arguments.
    int expected;
  };
  // Where a text holds zeros its length is given, since a string built from the bare literal would
  // end at the first one. A prefix sorts below the longer text: "name" against "names" gives -1.
  const Row rows[] = {
      {u"ChannelGroup", u"CHANNELGROUP", 0},
      {u"name", u"names", -1},
      {u"names", u"NAME", 1},
      {u"abc", u"ABD", -1},
      {u"", u"", 0},
      {u"", u"x", -1},
      {u"\u00C4rger", u"\u00E4RGER", 0},
      {u"\u0394\u03A3", u"\u03B4\u03C2", 0},
      // Embedded zeros: stretches ignoring case, zero units by value.
      {std::u16string(u"Ab\0cD", 5), std::u16string(u"aB\0Cd", 5), 0},
      {std::u16string(u"ab\0c", 4), std::u16string(u"ab\0d", 4), -1},
      {std::u16string(u"ab\0", 3), std::u16string(u"ab", 2), 1},
      {std::u16string(u"ab", 2), std::u16string(u"abc\0", 4), -1},
      {std::u16string(u"a\0", 2), std::u16string(u"ab", 2), -1},  // zero below 'b'
      {std::u16string(u"\0\0", 2), std::u16string(u"\0\0", 2), 0},
  };
  for (const Row& row : rows) {
    // Going through a view passes the row's full length on, so embedded zeros are part of the
    // comparison.
    const WString a(std::u16string_view{row.a});
    const WString b(std::u16string_view{row.b});
    EXPECT_EQ(CompareNoCase(a, b), row.expected) << row.a.size() << "/" << row.b.size();
    EXPECT_EQ(CompareNoCase(b, a), -row.expected);
    EXPECT_EQ(CompareNoCase(std::u16string_view(row.a), std::u16string_view(row.b)), row.expected);
  }
}

TEST(CompareNoCase, ZeroTerminatedFormStopsAtTheFirstZero) {
  EXPECT_EQ(CompareNoCase(WString(u"Segment"), u"SEGMENT"), 0);
  EXPECT_EQ(CompareNoCase(WString(u"Seg"), u"SEGMENT"), -1);
  // The WString holds four units, yet equals "AB": in this form the left text also counts just up
  // to its first zero.
  EXPECT_EQ(CompareNoCase(WString(std::u16string_view(u"ab\0x", 4)), u"AB"), 0);
  // A null pointer compares as an empty text, so it equals an empty WString and sorts below "a".
  EXPECT_EQ(CompareNoCase(WString(), static_cast<const char16_t*>(nullptr)), 0);
  EXPECT_EQ(CompareNoCase(WString(u"a"), static_cast<const char16_t*>(nullptr)), 1);
}

TEST(CompareNoCase, NarrowFormsUseTheSystemCodePage) {
  EXPECT_EQ(CompareNoCase(String("DELIMITER"), String("delimiter")), 0);
  // 0xC9 and 0xE9 are the upper and lower case of e acute in code page 1252, so the match needs
  // more than ASCII rules.
  EXPECT_EQ(CompareNoCase(String("\xC9t\xE9"), "\xE9T\xC9"), 0);
  EXPECT_EQ(CompareNoCase(String("a"), String("B")), -1);
  EXPECT_EQ(CompareNoCase(std::string_view("a\0B", 3), std::string_view("A\0b", 3)), 0);
}

TEST(CompareNoCase, DoesNotFollowTheProcessLocale) {
  hx::test::TurkishLocale turkish;
  if (!turkish.Available()) GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
  EXPECT_EQ(CompareNoCase(WString(u"TIME"), WString(u"Time")), 0);
  EXPECT_EQ(CompareNoCase(WString(u"TIME"), u"time"), 0);
  EXPECT_EQ(CompareNoCase(String("TIME"), String("time")), 0);
}

TEST(LessNoCase, OrdersANameKeyedMapAndFindsAnyCase) {
  std::map<WString, int, LessNoCase> names;
  names.emplace(WString(u"Beta"), 2);
  names.emplace(WString(u"alpha"), 1);
  names.emplace(WString(u"GAMMA"), 3);
  // The refused insertion leaves the value 1 in place, which the ALPHA lookup below expects.
  EXPECT_FALSE(names.emplace(WString(u"ALPHA"), 9).second);  // same key
  ASSERT_EQ(names.size(), 3u);
  // By plain unit values "Beta" would come first, as 'B' is below 'a'. The key keeps the spelling
  // it was inserted with.
  EXPECT_EQ(names.begin()->first.View(), u"alpha");
  // Transparent lookups: no WString is built for the key.
  EXPECT_EQ(names.find(u"beta")->second, 2);
  EXPECT_EQ(names.find(std::u16string_view(u"Gamma"))->second, 3);
  EXPECT_EQ(names.find(std::u16string(u"ALPHA"))->second, 1);
  EXPECT_EQ(names.find(u"delta"), names.end());
}

TEST(EqualNoCase, MatchesKeywordsOfAnyCase) {
  const EqualNoCase equal;
  EXPECT_TRUE(equal(WString(u"Unit"), u"UNIT"));
  EXPECT_TRUE(equal(std::u16string_view(u"unit"), WString(u"uNiT")));
  EXPECT_FALSE(equal(WString(u"Unit"), u"Units"));
  EXPECT_TRUE(equal(String("Unit"), "uNIT"));
}

}  // namespace
}  // namespace hx::dsc
