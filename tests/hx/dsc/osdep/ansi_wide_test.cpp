/*
 * Checks conversion between narrow text and UTF-16 under a locale name, in both directions. Two
 * helpers call the allocating forms, check the closing zero and return the text as a string, which
 * the tables compare; the counting forms must report the same lengths. Separate tests cover null
 * and empty ranges, caller-supplied buffers that are too small, and locale names that are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hx/dsc/Exception.h"
#include "hx/dsc/osdep/AnsiToWide.h"
#include "hx/dsc/osdep/OSException.h"
#include "hx/dsc/osdep/WideToAnsi.h"

namespace hx::dsc::osdep {
namespace {

std::u16string Widen(const std::string& bytes, const char* locale) {
  // Starts at a length that no row has, so it cannot pass for a result.
  uint32_t length = 99;
  const TaskPtr<char16_t> buffer =
      AnsiToWide(bytes.data(), bytes.data() + bytes.size(), locale, &length);
  // The closing zero sits just past the text and is not counted in length.
  EXPECT_EQ(buffer[length], 0);
  return std::u16string(buffer.get(), length);
}

std::string Narrow(const std::u16string& units, const char* locale) {
  uint32_t length = 99;
  const TaskPtr<char> buffer =
      WideToAnsi(units.data(), units.data() + units.size(), locale, &length);
  EXPECT_EQ(buffer[length], 0);
  return std::string(buffer.get(), length);
}

TEST(AnsiToWide, ConvertsInTheLocalesCodePage) {
  struct Row {
    std::string bytes;
    const char* locale;
    std::u16string units;
  };
  // With the locale "" bytes follow code page 1252: 0x80 becomes U+20AC, while the unassigned 0x90
  // vanishes, so three bytes give two units. US-ASCII puts '?' for a high byte instead of dropping
  // it. In cp932 the two bytes 0x93 0xFA form one unit.
  const Row rows[] = {
      {"", "", u""},
      {"plain", "", u"plain"},
      {"\x80\xE9\xFF", "", u"\u20AC\u00E9\u00FF"},
      {"a\x90z", "", u"az"},
      {"\x81", "", u""},  // only a dropped byte
      {"a\xE9", "US-ASCII", u"a?"},
      {"\x93\xFA", "cp932", u"\u65E5"},
      {std::string("a\0b", 3), "", std::u16string(u"a\0b", 3)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Widen(row.bytes, row.locale), row.units) << row.bytes;
    EXPECT_EQ(AnsiToWideCount(row.bytes.data(), row.bytes.data() + row.bytes.size(), row.locale),
              row.units.size());
  }
}

TEST(AnsiToWide, EmptyAndNullInputGiveOnlyTheZero) {
  uint32_t length = 99;
  const TaskPtr<char16_t> buffer = AnsiToWide(nullptr, nullptr, "", &length);
  // An assertion that ends the test, because the buffer is read below.
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(AnsiToWideCount(nullptr, nullptr, "US-ASCII"), 0u);
}

TEST(AnsiToWide, ConvertingFormNeedsRoomForEveryUnit) {
  const char bytes[] = "abcd";
  char16_t out[4] = {};
  // Four units fit a capacity of four, so this form needs no room for a closing zero.
  EXPECT_EQ(AnsiToWide(bytes, bytes + 4, out, 4, ""), 4u);
  EXPECT_EQ(std::u16string(out, 4), u"abcd");
  try {
    AnsiToWide(bytes, bytes + 4, out, 3, "");
    FAIL() << "nothing thrown";
  } catch (const WinError& e) {
    // 122 is the system's number for a buffer that is too small; its portable code is 42.
    EXPECT_EQ(e.GetOSCode(), 122u);
    EXPECT_STREQ(e.what(), "The data area passed to a system call is too small");
    EXPECT_EQ(e.GetPortableCode(), 42u);
  }
}

// An empty range does not bypass the name check, and the check is case-sensitive.
TEST(AnsiToWide, UnknownLocaleThrowsEvenForEmptyInput) {
  EXPECT_THROW(AnsiToWideCount("", "", "us-ascii"), exception::InvalidLocale);
  EXPECT_THROW(AnsiToWide("", "", "x"), exception::InvalidLocale);
  EXPECT_THROW(WideToAnsiCount(u"", u"", "us-ascii"), exception::InvalidLocale);
}

TEST(WideToAnsi, ConvertsInTheLocalesCodePage) {
  struct Row {
    std::u16string units;
    const char* locale;
    std::string bytes;
  };
  // A character missing from the target code page becomes '?', whereas the euro sign has its own
  // byte 0x80 in 1252.
  const Row rows[] = {
      {u"", "", ""},
      {u"\u20AC\u00E9", "", "\x80\xE9"},
      {u"\u4E00", "", "?"},
      {u"\u00E9", "US-ASCII", "?"},
      {u"\u65E5\u672C", "cp932", "\x93\xFA\x96\x7B"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Narrow(row.units, row.locale), row.bytes);
    EXPECT_EQ(WideToAnsiCount(row.units.data(), row.units.data() + row.units.size(), row.locale),
              row.bytes.size());
  }
  // One byte short of the three that "abc" needs.
  char out[2];
  const std::u16string abc = u"abc";
  EXPECT_THROW(WideToAnsi(abc.data(), abc.data() + 3, out, 2, ""), WinError);
}

}  // namespace
}  // namespace hx::dsc::osdep
