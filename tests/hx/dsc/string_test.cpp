// Construction, storage and layout of String and WString.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <utility>

#include "hx/dsc/Exception.h"
#include "hx/dsc/StringBase.h"
#include "hx/dsc/osdep/OSException.h"
#include "support/Strings.h"

namespace hx::dsc {
namespace {

using hx::test::Ascii;
using hx::test::Str;
using hx::test::Text;

template <class S>
class StringStorage : public ::testing::Test {};
using Both = ::testing::Types<String, WString>;
TYPED_TEST_SUITE(StringStorage, Both);

// The invariant every string keeps: zero after the text, inside the block.
template <class S>
void ExpectTerminated(const S& s) {
  // A fatal check, because the next line reads through the pointer. It leaves only this helper,
  // and the calling test goes on.
  ASSERT_NE(s.data(), nullptr);
  // Reads one unit past the text. That unit is not counted in the capacity, so size and capacity
  // may be equal.
  EXPECT_EQ(s.data()[s.size()], 0);
  EXPECT_LE(s.size(), s.capacity());
}

TYPED_TEST(StringStorage, EmptyAndNullAreTheEmptyStringWithItsZero) {
  using Unit = typename TypeParam::value_type;
  const Unit* null = nullptr;
  // A null pointer gives the empty string in each form, even with a count of 5, which must not
  // lead to a read. Two nulls form an empty range.
  const TypeParam cases[] = {TypeParam(), TypeParam(null), TypeParam(null, 5u),
                             TypeParam(Text<Unit>("").c_str()), TypeParam(null, null)};
  for (const TypeParam& s : cases) {
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 0u);  // a block holding the zero only
    ExpectTerminated(s);
  }
  TypeParam assigned = Str<Unit>("abc");
  // Null assigned to a string that has text must drop the old text, not leave it in place.
  assigned = null;
  EXPECT_TRUE(assigned.empty());
  ExpectTerminated(assigned);
}

TYPED_TEST(StringStorage, ConstructorsTakeExactlyWhatTheyAreGiven) {
  using Unit = typename TypeParam::value_type;
  const std::basic_string<Unit> abc = Text<Unit>("abcdef");
  const TypeParam whole(abc.c_str());
  EXPECT_EQ(Ascii(whole), "abcdef");
  EXPECT_EQ(whole.capacity(), 6u);  // exactly length + 1 units
  EXPECT_EQ(Ascii(TypeParam(abc.c_str(), 3u)), "abc");
  // The end of the range is not included: from 1 up to 4 gives the units 1, 2 and 3, "bcd".
  EXPECT_EQ(Ascii(TypeParam(abc.data() + 1, abc.data() + 4)), "bcd");
  EXPECT_EQ(Ascii(TypeParam(whole, 2)), "cdef");
  EXPECT_EQ(Ascii(TypeParam(whole, 2, 2)), "cd");
  // An offset equal to the size is allowed and leaves nothing to copy.
  EXPECT_EQ(Ascii(TypeParam(whole, 6)), "");
  // Count first, then unit. The cast gives the second argument the exact unit type, so the fill
  // constructor is chosen.
  EXPECT_EQ(Ascii(TypeParam(3u, static_cast<Unit>('x'))), "xxx");
  EXPECT_EQ(Ascii(TypeParam(std::basic_string_view<Unit>(abc).substr(4))), "ef");
  const TypeParam copy(whole);
  EXPECT_EQ(copy, whole);
  // A copy has its own block, so changing one string cannot show in the other.
  EXPECT_NE(copy.data(), whole.data());
  ExpectTerminated(copy);
}

TYPED_TEST(StringStorage, EmbeddedZerosAreKept) {
  using Unit = typename TypeParam::value_type;
  const Unit units[] = {'a', 0, 'b'};
  // With a count given, the constructor must not look for a terminating zero, or the text would
  // end after 'a'.
  const TypeParam s(units, 3u);
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 'b');
  ExpectTerminated(s);
}

TYPED_TEST(StringStorage, MovedFromStringReadsEmptyAndCanBeReused) {
  using Unit = typename TypeParam::value_type;
  TypeParam source = Str<Unit>("text");
  // Kept from before the move, since afterwards the source no longer tells where its block was.
  const Unit* block = source.data();
  TypeParam target(std::move(source));
  EXPECT_EQ(target.data(), block);  // the block moved, nothing copied
  EXPECT_TRUE(source.empty());      // NOLINT: reading a moved-from string is allowed
  EXPECT_EQ(source.size(), 0u);
  EXPECT_EQ(source.c_str()[0], 0);
  // The old block now belongs to target, so the append has to find storage elsewhere and leave
  // target's text alone. The move assignment below shows that text still intact.
  source.append(Str<Unit>("again"));
  EXPECT_EQ(Ascii(source), "again");
  ExpectTerminated(source);

  TypeParam other = Str<Unit>("other");
  other = std::move(target);
  EXPECT_EQ(Ascii(other), "text");
}

TYPED_TEST(StringStorage, ViewSwapAndComparisonOperators) {
  using Unit = typename TypeParam::value_type;
  TypeParam a = Str<Unit>("apple");
  TypeParam b = Str<Unit>("banana");
  EXPECT_EQ(a.View(), Text<Unit>("apple"));
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == Text<Unit>("apple").c_str());
  // When one text is the start of the other, the shorter one sorts first.
  EXPECT_TRUE(Str<Unit>("ab") < Str<Unit>("abc"));
  swap(a, b);
  EXPECT_EQ(Ascii(a), "banana");
  EXPECT_EQ(Ascii(b), "apple");
  // Adding builds a new string and leaves both operands as they were. b is used again below and
  // still reads "apple".
  EXPECT_EQ(Ascii(a + b), "bananaapple");
  EXPECT_EQ(Ascii(a + static_cast<Unit>('!')), "banana!");
  EXPECT_EQ(Ascii(Text<Unit>("x").c_str() + b), "xapple");
}

TEST(StringConversion, WideFromBytesUsesTheLocalesCodePage) {
  // Without a locale name, 0xE9 becomes the single unit U+00E9. The byte is not read as the start
  // of a UTF-8 sequence.
  EXPECT_EQ(WString("caf\xE9").View(), u"caf\u00E9");
  EXPECT_EQ(WString("\x80", "").View(), u"\u20AC");
  // A byte above 0x7F has no meaning in US-ASCII and is replaced by '?', so the length stays 2.
  // The unassigned bytes in the next rows vanish instead and shorten the text.
  EXPECT_EQ(WString("a\xE9", "US-ASCII").View(), u"a?");
  EXPECT_EQ(WString("a\x81z").View(), u"az");  // unassigned byte dropped
  EXPECT_EQ(WString("\x81\x8D").View(), u"");
  EXPECT_EQ(WString("abcdef", 3, "").View(), u"abc");
  const char* null = nullptr;
  const WString fromNull(null, "");
  EXPECT_TRUE(fromNull.empty());
  EXPECT_EQ(fromNull.c_str()[0], 0);
  // Locale names are matched with their case: "US-ASCII" is accepted above, the same name in small
  // letters is not.
  EXPECT_THROW(WString("x", "us-ascii"), exception::InvalidLocale);
  EXPECT_THROW(WString("", "UTF-8"), exception::InvalidLocale);  // even for an empty text
}

TEST(StringConversion, BytesFromWideUseTheLocalesCodePage) {
  // The euro sign shrinks to the one byte 0x80, where UTF-8 would need three.
  EXPECT_EQ(String(u"\u20ACuro").View(), "\x80uro");
  // U+65E5 does not exist in US-ASCII, so it turns into '?' and the units after it are still
  // converted.
  EXPECT_EQ(String(u"\u65E5x", "US-ASCII").View(), "?x");
  EXPECT_EQ(String(u"abcdef", 2, "").View(), "ab");
  EXPECT_THROW(String(u"x", "cp1252"), exception::InvalidLocale);
}

TEST(StringConversion, AppendConvertedLeavesTheStringUnchangedOnFailure) {
  WString s(u"start:");
  s.AppendConverted("\xE9t\xE9");
  EXPECT_EQ(s.View(), u"start:\u00E9t\u00E9");
  // Null appends nothing and does not throw.
  s.AppendConverted(nullptr);
  EXPECT_EQ(s.View(), u"start:\u00E9t\u00E9");
  // The locale is refused without any of "more" having been appended, so a caller can catch this
  // and go on using the string.
  EXPECT_THROW(s.AppendConverted("more", "bogus"), exception::InvalidLocale);
  EXPECT_EQ(s.View(), u"start:\u00E9t\u00E9");
  String narrow("n=");
  narrow.AppendConverted(u"\u00FC", 1, "");
  EXPECT_EQ(narrow.View(), "n=\xFC");
}

}  // namespace
}  // namespace hx::dsc
