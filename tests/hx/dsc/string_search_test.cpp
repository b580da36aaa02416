// Searching and comparing, and the offset errors of every operation taking a
// start position.
#include <gtest/gtest.h>

#include <functional>

#include "hx/dsc/Exception.h"
#include "hx/dsc/StringBase.h"
#include "support/Strings.h"

namespace hx::dsc {
namespace {

using hx::test::Ascii;
using hx::test::Str;
using hx::test::Text;

// The fixture holds nothing. It only carries the type, so each typed test runs once for String and
// once for WString, and both must give the same offsets and results.
template <class S>
class StringSearch : public ::testing::Test {};
using Both = ::testing::Types<String, WString>;
TYPED_TEST_SUITE(StringSearch, Both);

// Written as a number, so these tests also fix the value a failed search returns, not just that it
// returns some marker.
constexpr uint32_t npos = 0xFFFFFFFFu;

TYPED_TEST(StringSearch, FindsForwardAndBackward) {
  using S = TypeParam;
  using Unit = typename S::value_type;
  const S s = Str<Unit>("abcabc");  // 0..5
  const S empty;
  // Builds a needle in the unit type under test, which lets the rows below be written as plain
  // ASCII.
  const auto t = [](const char* ascii) { return Str<Unit>(ascii); };
  struct Row {
    const char* name;
    uint32_t result;
    uint32_t expected;
  };
  // All searches run while this table is built, before the loop, so one that throws ends the test
  // without a row name. "bc" stands at 1 and 4. A backward start is the highest offset where a
  // match may begin, so rfind from 3 passes over 4 and gives 1. Backward starts past the end are
  // clamped, as 1000 is. An empty needle is found at the start offset itself, even at 6, the size.
  const Row rows[] = {
      {"find", s.find(t("bc")), 1},
      {"find from", s.find(t("bc"), 2), 4},
      {"find missing", s.find(t("bd")), npos},
      {"find empty needle", s.find(t(""), 3), 3},
      {"find empty at end", s.find(t(""), 6), 6},
      {"find unit", s.find(Unit('c'), 3), 5},
      {"find at end", s.find(Unit('a'), 6), npos},
      {"find counted", s.find(Text<Unit>("cax").c_str(), 0, 2), 2},
      {"rfind", s.rfind(t("bc")), 4},
      {"rfind before", s.rfind(t("bc"), 3), 1},
      {"rfind far start", s.rfind(Unit('a'), 1000), 3},
      {"rfind missing", s.rfind(t("x")), npos},
      {"find_first_of", s.find_first_of(t("xc")), 2},
      {"find_first_of from", s.find_first_of(t("xc"), 3), 5},
      {"find_first_of none", s.find_first_of(t("xyz")), npos},
      {"find_last_of", s.find_last_of(t("ab")), 4},
      {"find_last_of start", s.find_last_of(t("ab"), 2), 1},
      {"find_last_of clamped", s.find_last_of(t("c"), 1000), 5},
      {"find_last_of at 0", s.find_last_of(t("a"), 0), 0},
      {"find_first_not_of", s.find_first_not_of(t("ab")), 2},
      {"find_first_not_of none", s.find_first_not_of(t("abc")), npos},
      {"find_first_not_of unit", s.find_first_not_of(Unit('a')), 1},
      {"find_last_not_of", s.find_last_not_of(t("c")), 4},
      {"find_last_not_of start", s.find_last_not_of(t("b"), 1), 0},
      {"find_last_not_of clamped", s.find_last_not_of(t("bc"), 1000), 3},
      {"empty find_last_of", empty.find_last_of(t("a")), npos},
      {"empty find_last_not_of", empty.find_last_not_of(t("a")), npos},
      {"empty rfind", empty.rfind(Unit('a')), npos},
      {"empty find empty", empty.find(t("")), 0},
  };
  for (const Row& row : rows) EXPECT_EQ(row.result, row.expected) << row.name;
}

TYPED_TEST(StringSearch, ComparesExactly) {
  using Unit = typename TypeParam::value_type;
  const auto t = [](const char* ascii) { return Str<Unit>(ascii); };
  EXPECT_EQ(t("abc").compare(t("abc")), 0);
  // The result is exactly -1, 0 or 1, not just any negative or positive number, and callers may
  // rely on that.
  EXPECT_EQ(t("abc").compare(t("abd")), -1);
  EXPECT_EQ(t("abd").compare(t("abc")), 1);
  EXPECT_EQ(t("ab").compare(t("abc")), -1);
  EXPECT_EQ(t("abc").compare(t("ab")), 1);
  EXPECT_EQ(t("Abc").compare(t("abc")), -1);  // case matters
  EXPECT_EQ(t("").compare(t("")), 0);
  EXPECT_EQ(t("xabcx").compare(1, 3, t("abc")), 0);
  // The part at 1 is "abc" and the count of 2 cuts the argument to "ab". The common units are
  // equal, so the longer side is greater and the result is 1.
  EXPECT_EQ(t("xabcx").compare(1, 3, Text<Unit>("abd").c_str(), 2), 1);
  EXPECT_EQ(t("abc").compare(Text<Unit>("abc").c_str()), 0);
  // A typed pointer selects the overload for zero-terminated text. Null counts there as the empty
  // text.
  const Unit* null = nullptr;
  EXPECT_EQ(t("").compare(null), 0);
}

TEST(StringCompare, UnitsCompareUnsigned) {
  // Where char is signed, 0xE9 is negative and would sort before 'z', which is 0x7A. Units must be
  // compared by their unsigned value.
  EXPECT_EQ(String("\xE9").compare(String("z")), 1);
  EXPECT_TRUE(String("z") < String("\x80"));
  EXPECT_EQ(WString(u"\uFFFF").compare(WString(u"a")), 1);
}

// With a text of three units, 4 is the first offset refused by the operations that take a start
// position. For at() it is already 3, because it needs a unit to return.
TYPED_TEST(StringSearch, OffsetsPastTheEndThrowOutOfRange2) {
  using S = TypeParam;
  using Unit = typename S::value_type;
  S s = Str<Unit>("abc");
  const S other = Str<Unit>("xyz");
  // Points into the block of other, so other has to stay alive and unchanged while the rows run.
  const Unit* text = other.c_str();
  // The calls are stored and run later, one by one in the loop. They capture by reference, so all
  // rows work on the same s, and a row that changed it would disturb those after it.
  const struct {
    const char* name;
    std::function<void()> call;
  } rows[] = {
      {"substr", [&] { (void)s.substr(4); }},
      {"construct from part", [&] { S part(other, 4); }},
      {"assign part", [&] { s.assign(other, 4); }},
      {"append part", [&] { s.append(other, 4, 1); }},
      {"insert", [&] { s.insert(4, text); }},
      {"insert fill", [&] { s.insert(4, 1, Unit('x')); }},
      {"insert part of other", [&] { s.insert(0, other, 4); }},
      {"replace", [&] { s.replace(4, 1, text); }},
      {"replace with part", [&] { s.replace(0, 1, other, 4); }},
      {"erase", [&] { s.erase(4); }},
      {"find", [&] { (void)s.find(text, 4); }},
      {"find unit", [&] { (void)s.find(Unit('a'), 4); }},
      {"find_first_of", [&] { (void)s.find_first_of(text, 4); }},
      {"find_first_not_of", [&] { (void)s.find_first_not_of(text, 4); }},
      {"compare", [&] { (void)s.compare(4, 1, other); }},
      {"at", [&] { (void)s.at(3); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.call();
      // Reached only when the call returned normally. An exception of another type is not caught
      // here and ends the test as a failure.
      ADD_FAILURE() << "nothing thrown";
    } catch (const exception::OutOfRange2& e) {
      EXPECT_STREQ(e.what(), "Out of range: String offset out of range");
      EXPECT_EQ(e.GetPortableCode(), 0x8ABC7007u);
      EXPECT_NE(e.GetLine(), 0u);
    }
  }
  // The modifying calls above all failed, and none of them may have altered the text before
  // throwing.
  EXPECT_EQ(Ascii(s), "abc");
  // The end itself is a valid offset.
  EXPECT_EQ(Ascii(s.substr(3)), "");
  // From the end there is no unit left to look at, so the search finds nothing instead of
  // throwing.
  EXPECT_EQ(s.find(Unit('a'), 3), npos);
  // The insert works on a temporary copy, which keeps s as "abc" for the checks that follow.
  EXPECT_EQ(Ascii(S(s).insert(3, text)), "abcxyz");
  EXPECT_EQ(Ascii(S(s).erase(3)), "abc");
  EXPECT_EQ(s.at(2), 'c');
}

}  // namespace
}  // namespace hx::dsc
