/*
 * Checks the conversion between UTF-8 bytes and 16-bit units in both directions. Decode and Encode
 * wrap the forms that allocate their result, the counting functions are held against the same
 * tables, and the forms writing into a caller's buffer are tested for their limits and for where
 * they leave the cursor. Each 16-bit unit is converted by itself, so surrogates are not joined
 * into pairs: four-byte sequences are refused on input, and a pair comes out as two three-byte
 * sequences.
 */
#include "hx/dsc/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "hx/dsc/Exception.h"

namespace hx::dsc {
namespace {

using exception::BufferOverflow;
using exception::InvalidArgument;
using exception::InvalidSequence;

std::u16string Decode(const std::string& bytes) {
  uint32_t length = 0;
  const TaskPtr<char16_t> buffer = Utf8ToWide(bytes.data(), bytes.data() + bytes.size(), &length);
  // The buffer has a zero after the text, which the reported length does not include.
  EXPECT_EQ(buffer[length], 0);
  // Built from pointer and length, so a zero inside the text survives, as the row with "a\0b"
  // needs.
  return std::u16string(buffer.get(), length);
}

std::string Encode(const std::u16string& units) {
  uint32_t length = 0;
  const TaskPtr<char> buffer = WideToUtf8(units.data(), units.data() + units.size(), &length);
  EXPECT_EQ(buffer[length], 0);
  return std::string(buffer.get(), length);
}

TEST(Utf8ToWide, DecodesOneToThreeByteSequences) {
  struct Row {
    std::string bytes;
    std::u16string units;
  };
  // The rows stand at the edges of the lengths: U+0080 and U+07FF are the first and last with two
  // bytes, U+0800 and U+FFFF with three. For E2 82 AC the payload bits are 0x2, 0x02 and 0x2C, and
  // 0x2000 + 0x80 + 0x2C is 0x20AC.
  const Row rows[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xED\xA0\xBD", std::u16string(1, char16_t{0xD83D})},  // lone surrogate let through
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Decode(row.bytes), row.units);
    EXPECT_EQ(CountUtf8Units(row.bytes.data(), row.bytes.data() + row.bytes.size()),
              row.units.size());
  }
  // Two null pointers are a valid empty range.
  EXPECT_EQ(CountUtf8Units(nullptr, nullptr), 0u);
}

TEST(Utf8ToWide, RefusesMalformedSequences) {
  // An overlong form spells a value that fits in fewer bytes: C0 80 would give 0 and E0 9F BF
  // would give 0x7FF, which has a two-byte form. Accepting them would give one text several
  // spellings.
  const std::string rows[] = {
      "\xC0\x80",          // overlong two-byte
      "\xC1\xBF",          // overlong two-byte
      "\xE0\x80\x80",      // overlong three-byte
      "\xE0\x9F\xBF",      // overlong three-byte
      "\xF0\x9F\x98\x80",  // four-byte sequence
      "\xF8\x88\x80\x80",  // invalid lead
      "\xFF",              // invalid byte
      "\x80",              // continuation without lead
      "a\xC3",             // cut short at the end
      "\xE2\x82",          // cut short at the end
      "\xC3\x28",          // missing continuation
      "\xE2\x28\xA1",      // missing continuation
  };
  for (const std::string& bytes : rows) {
    // Counting checks the input as strictly as decoding does, so a count that returns means a
    // well-formed text.
    EXPECT_THROW(CountUtf8Units(bytes.data(), bytes.data() + bytes.size()), InvalidSequence)
        << bytes.size();
    EXPECT_THROW(Decode(bytes), InvalidSequence);
  }
}

TEST(Utf8ToWide, ConvertingFormChecksItsOutputAndAdvancesTheCursor) {
  const std::string bytes = "a\xC3\xA9z";
  char16_t out[4];
  const char* cursor = bytes.data();
  // The cursor is passed by reference and moves with the input read, while the return value counts
  // the units written. Four bytes give three units here.
  EXPECT_EQ(ConvertUtf8(cursor, bytes.data() + bytes.size(), out, out + 4), 3u);
  EXPECT_EQ(cursor, bytes.data() + bytes.size());
  EXPECT_EQ(std::u16string(out, 3), u"a\u00E9z");

  cursor = bytes.data();
  // The two units of room take 'a' and U+00E9, which used 1 + 2 = 3 bytes, and that is where the
  // cursor stops.
  EXPECT_THROW(ConvertUtf8(cursor, bytes.data() + bytes.size(), out, out + 2), BufferOverflow);
  EXPECT_EQ(cursor, bytes.data() + 3);  // 'z' not decoded

  cursor = bytes.data();
  // A missing or reversed output range is an error of the arguments, distinct from a buffer that
  // is too small.
  EXPECT_THROW(ConvertUtf8(cursor, bytes.data() + bytes.size(), nullptr, nullptr), InvalidArgument);
  EXPECT_THROW(ConvertUtf8(cursor, bytes.data() + bytes.size(), out + 2, out), InvalidArgument);

  const std::string bad = "ab\xC0\x80";
  cursor = bad.data();
  EXPECT_THROW(ConvertUtf8(cursor, bad.data() + bad.size(), out, out + 4), InvalidSequence);
  EXPECT_EQ(cursor, bad.data() + 2);  // at the offending sequence
}

TEST(WideToUtf8, EncodesEachUnitByItself) {
  struct Row {
    std::u16string units;
    std::string bytes;
  };
  // D83D splits into the bits D, 20 and 3D (hex), giving ED A0 BD. Standard UTF-8 would write the
  // pair as F0 9F 98 80, which the decoder above refuses.
  const Row rows[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},  // D83D DE00: two three-byte sequences
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Encode(row.units), row.bytes);
    EXPECT_EQ(CountUtf8Bytes(row.units.data(), row.units.data() + row.units.size()),
              row.bytes.size());
  }
}

TEST(WideToUtf8, CountStopsBeforeAUnitPastTheLimit) {
  const std::u16string units = u"a\u00E9\u20AC";  // 1 + 2 + 3 bytes
  const char16_t* first = units.data();
  const char16_t* last = first + units.size();
  EXPECT_EQ(CountUtf8Bytes(first, last, 6), 6u);
  // 'a' and U+00E9 use 3 bytes, and the euro sign would bring that to 6. It is left out whole, so
  // the result can be below the limit but never cuts a sequence.
  EXPECT_EQ(CountUtf8Bytes(first, last, 5), 3u);
  EXPECT_EQ(CountUtf8Bytes(first, last, 2), 1u);
  EXPECT_EQ(CountUtf8Bytes(first, last, 0), 0u);
}

TEST(WideToUtf8, ConvertingFormChecksItsOutputAndAdvancesTheCursor) {
  const std::u16string units = u"a\u20AC";
  char out[4];
  const char16_t* cursor = units.data();
  EXPECT_THROW(ConvertToUtf8(cursor, units.data() + 2, out, out + 3), BufferOverflow);
  EXPECT_EQ(cursor, units.data() + 1);  // the euro sign did not fit
  // The failed call moved the cursor past 'a', so it is set back before the second attempt.
  cursor = units.data();
  EXPECT_EQ(ConvertToUtf8(cursor, units.data() + 2, out, out + 4), 4u);
  EXPECT_EQ(std::string(out, 4), "a\xE2\x82\xAC");
  EXPECT_THROW(ConvertToUtf8(cursor, units.data() + 2, nullptr, nullptr), InvalidArgument);
  EXPECT_THROW(ConvertToUtf8(cursor, units.data() + 2, out + 1, out), InvalidArgument);
}

TEST(Utf8, EveryBasicPlaneUnitRoundTrips) {
  std::u16string all;
  // The counter is wider than a unit, because a 16-bit one would wrap to 0 and never reach
  // 0x10000. The surrogate range is included, which works only because units are not paired.
  for (uint32_t u = 1; u < 0x10000; ++u) all.push_back(static_cast<char16_t>(u));
  const std::string bytes = Encode(all);
  // 127 units of one byte, 1920 of two and 63488 of three: 127 + 3840 + 190464 = 194431 bytes.
  EXPECT_EQ(bytes.size(), 0x7Fu + 2 * (0x800u - 0x80u) + 3 * (0x10000u - 0x800u));
  EXPECT_EQ(Decode(bytes), all);
}

}  // namespace
}  // namespace hx::dsc
