/*
 * Checks the two Windows-style conversion calls for code pages 1252, 20127 and 932, and the
 * calling rules they share. Two helpers convert in the usual two steps, a sizing call and then a
 * writing call, and turn a failure into a text starting with "!". The tests for a code page
 * compare whole strings, including bytes that vanish and characters that are replaced. The last
 * group calls the functions directly for zero-terminated input, accepted flags and failures, which
 * show as a result of 0 with the reason in the last error.
 */
#include "hx/dsc/osdep/winapi/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "hx/dsc/osdep/winapi/Error.h"

namespace hx::dsc::osdep::winapi {
namespace {

// Converts with a sizing call first, as the library does; "!<error>" on failure.
std::u16string ToWide(uint32_t codePage, const std::string& bytes, uint32_t flags = 0) {
  // An explicit length keeps embedded zeros in the text and leaves the closing zero out of the
  // count.
  const int inLen = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), inLen, nullptr, 0);
  // Zero units has two meanings: in 1252 the single byte 0x81 is dropped and leaves success as the
  // last error, while a refused call leaves an error number. The error is read at once, before
  // another call can change it.
  if (needed == 0) {
    const uint32_t error = GetLastError();
    if (error == ERROR_SUCCESS) return u"";
    // The number is stored as one unit, not as digits.
    return u"!" + std::u16string(1, static_cast<char16_t>(error));
  }
  std::u16string out(static_cast<size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(codePage, flags, bytes.data(), inLen, out.data(), needed);
  // The writing call must produce just what the sizing call promised, or the string would have a
  // wrong tail.
  EXPECT_EQ(written, needed);
  return out;
}

std::string ToBytes(uint32_t codePage, const std::u16string& units, int* usedDefault = nullptr,
                    const char* defaultChar = nullptr) {
  const int inLen = static_cast<int>(units.size());
  // Both calls get the same default character, so the size is counted with the substitute that is
  // written later.
  const int needed =
      WideCharToMultiByte(codePage, 0, units.data(), inLen, nullptr, 0, defaultChar, usedDefault);
  // Unlike in ToWide, 0 counts as a failure whatever the last error says.
  if (needed == 0) return "!" + std::to_string(GetLastError());
  std::string out(static_cast<size_t>(needed), '\0');
  const int written = WideCharToMultiByte(codePage, 0, units.data(), inLen, out.data(), needed,
                                          defaultChar, usedDefault);
  EXPECT_EQ(written, needed);
  return out;
}

// The five byte values to which code page 1252 assigns no character.
bool IsUnassigned1252(int byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// --- code page 1252 ----------------------------------------------------------

TEST(CodePage1252, EveryByteRoundTrips) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string in(1, static_cast<char>(byte));
    const std::u16string wide = ToWide(1252, in);
    if (IsUnassigned1252(byte)) {
      // A dropped byte leaves nothing to convert back.
      EXPECT_TRUE(wide.empty());
      continue;
    }
    ASSERT_EQ(wide.size(), 1u);
    // Neither 0 nor 1, so the check below shows that the call stored an answer.
    int usedDefault = -1;
    EXPECT_EQ(ToBytes(1252, wide, &usedDefault), in);
    EXPECT_EQ(usedDefault, 0);
  }
}

TEST(CodePage1252, AgreesWithTheCLibraryTable) {
  // An independent table: the C library's own CP1252 converter.
  iconv_t cd = iconv_open("UTF-16LE", "CP1252");
  // iconv_open reports failure as -1 cast to the handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1252 in iconv";
  for (int byte = 0; byte < 256; ++byte) {
    // These bytes have no character to compare.
    if (IsUnassigned1252(byte)) continue;
    char in = static_cast<char>(byte);
    char16_t unit = 0;
    // iconv moves both pointers and lowers both counts, so they are set up anew for each byte.
    char* source = &in;
    size_t sourceLeft = 1;
    // The two output bytes go straight into the unit. Naming the byte order in "UTF-16LE" keeps a
    // byte order mark out, which would not fit beside the character.
    char* target = reinterpret_cast<char*>(&unit);
    size_t targetLeft = 2;
    ASSERT_NE(iconv(cd, &source, &sourceLeft, &target, &targetLeft), static_cast<size_t>(-1));
    EXPECT_EQ(Windows1252ToUnit(static_cast<unsigned char>(byte)), unit) << byte;
  }
  iconv_close(cd);
}

TEST(CodePage1252, UnassignedBytesAreDroppedInsideText) {
  // The literal is split because a hexadecimal escape takes in every hex digit that follows:
  // "\x81b" would be one escape.
  EXPECT_EQ(ToWide(1252,
                   "a\x81"
                   "b\x8D\x8F\x90\x9D"
                   "c"),
            u"abc");
  // Nothing but dropped bytes: 0 units, and last error 0 tells it from a failure.
  SetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "\x81\x90", 2, nullptr, 0), 0);
  // The last error was set to something else before, so success here was stored by the call.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Asked to, the layer refuses them instead.
  EXPECT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, "a\x81", 2, nullptr, 0), 0);
  // One bad byte fails the whole call, though the 'a' before it is valid.
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage1252, UnrepresentableUnitsBecomeTheDefaultCharacter) {
  struct Case {
    std::u16string in;
    std::string out;
    bool usedDefault;
  };
  // The flag tells a substituted '?' from a character that was converted. The euro sign U+20AC has
  // byte 0x80 and leaves the flag at 0.
  const Case cases[] = {
      {u"\u20AC\u0160\u0178", "\x80\x8A\x9F", false},
      {u"caf\u00E9", "caf\xE9", false},
      {u"\u4E00", "?", true},
      {u"\u0081", "?", true},  // an unassigned byte's own value is no character
      {u"\u0100x", "?x", true},
      {u"\U0001F600", "??", true},  // each surrogate unit by itself
  };
  for (const Case& c : cases) {
    int used = -1;
    EXPECT_EQ(ToBytes(1252, c.in, &used), c.out);
    // Compared as zero or nonzero, so the exact true value does not matter here.
    EXPECT_EQ(used != 0, c.usedDefault);
  }
  // The caller's default character takes the place of '?', and the flag pointer may be null.
  EXPECT_EQ(ToBytes(1252, u"a\u4E00", nullptr, "#"), "a#");
}

TEST(CodePage1252, CodePageZeroIsTheSystemCodePage1252) {
  EXPECT_EQ(ToWide(0, "\x80\xE9"), u"\u20AC\u00E9");
  EXPECT_EQ(ToBytes(0, u"\u20AC\u00E9"), "\x80\xE9");
}

// --- code page 20127 ---------------------------------------------------------

TEST(CodePageAscii, HighBytesAndUnitsBecomeQuestionMarks) {
  // 0x7F is the last value kept; 0x80 is the first to be replaced.
  EXPECT_EQ(ToWide(20127, "a\x7F\x80\xFF"), u"a\x7F??");
  int used = -1;
  EXPECT_EQ(ToBytes(20127, u"a\u007F\u0080\u00E9", &used), "a\x7F??");
  EXPECT_EQ(used, 1);
  EXPECT_EQ(MultiByteToWideChar(20127, MB_ERR_INVALID_CHARS, "\x80", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

// --- code page 932 -----------------------------------------------------------

class CodePage932 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A sizing call for one plain letter gives 0 only if the code page cannot be used. A skip in
    // SetUp keeps the test bodies from running.
    if (MultiByteToWideChar(932, 0, "a", 1, nullptr, 0) == 0) {
      GTEST_SKIP() << "the C library has no CP932 converter";
    }
  }
};

TEST_F(CodePage932, ConvertsBothWays) {
  struct Case {
    std::string bytes;
    std::u16string units;
  };
  // Widths differ: a kanji takes two bytes and a half-width katakana one, so the four bytes of the
  // second row make two units.
  const Case cases[] = {
      {"abc", u"abc"},
      {"\x93\xFA\x96\x7B", u"\u65E5\u672C"},  // 日本
      {"\xB1", u"\uFF71"},                    // half-width katakana
      {"\\", u"\\"},                          // 0x5C stays the backslash
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(932, c.bytes), c.units);
    EXPECT_EQ(ToBytes(932, c.units), c.bytes);
  }
}

TEST_F(CodePage932, InvalidInputIsSubstituted) {
  EXPECT_EQ(ToWide(932, "a\x93"), u"a?");  // lead byte without trail byte
  // With the strict flag the cut-off character fails the call instead of becoming '?'.
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x93", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  int used = -1;
  EXPECT_EQ(ToBytes(932, u"x\u00E9y", &used), "x?y");  // no best fit to 'e'
  EXPECT_EQ(used, 1);
  // Code page 1252 gives two defaults for the same pair.
  EXPECT_EQ(ToBytes(932, u"\U0001F600z"), "?z");  // one default for the pair
  EXPECT_EQ(ToBytes(932, std::u16string(1, u'\xDC00') + u"z"), "?z");
  EXPECT_EQ(ToBytes(932, u"z" + std::u16string(1, u'\xD800')), "z?");
}

TEST_F(CodePage932, LongTextIsConvertedInPieces) {
  std::string bytes;
  std::u16string units;
  // A round adds three bytes and two units, 3000 and 2000 in all. Mixing two-byte and one-byte
  // characters lets a piece end between a lead byte and its trail byte.
  for (int i = 0; i < 1000; ++i) {
    bytes +=
        "\x93\xFA"
        "a";
    units += u"\u65E5a";
  }
  EXPECT_EQ(ToWide(932, bytes), units);
  EXPECT_EQ(ToBytes(932, units), bytes);
}

// --- calling conventions -----------------------------------------------------

TEST(CodePageConventions, ZeroTerminatedInputCountsTheZero) {
  char16_t out[8] = {};
  // Three letters and the zero make 4; with an explicit length of 3 or 2 no zero is added.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, out, 8), 4);
  // Length 4 takes in the literal's own closing zero.
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"abc", 4));
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 2, nullptr, 0), 2);

  // The filler puts an 'x' at index 3, so the zero found there must have been written by the call.
  char bytes[8] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", -1, bytes, 8, nullptr, nullptr), 4);
  // memcmp goes by length, so the zero itself is compared.
  EXPECT_EQ(std::memcmp(bytes, "abc\0", 4), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, bytes, 8, nullptr, nullptr), 3);
}

TEST(CodePageConventions, FailuresReturnZeroAndSetTheLastError) {
  // Static, so that the lambdas can use the buffers without capturing them; a lambda with captures
  // would not convert to the function pointer in Case.
  static char16_t out[4];
  static char bytes[4];
  struct Case {
    const char* what;
    int (*call)();
    uint32_t error;
  };
  // A case breaks one rule at a time. "abc" with length -1 needs four units and fails with room
  // for three, although its letters would fit.
  const Case cases[] = {
      {"buffer too small", [] { return MultiByteToWideChar(1252, 0, "abcd", 4, out, 3); },
       ERROR_INSUFFICIENT_BUFFER},
      {"zero does not fit", [] { return MultiByteToWideChar(1252, 0, "abc", -1, out, 3); },
       ERROR_INSUFFICIENT_BUFFER},
      {"null input", [] { return MultiByteToWideChar(1252, 0, nullptr, 3, out, 4); },
       ERROR_INVALID_PARAMETER},
      {"empty input", [] { return MultiByteToWideChar(1252, 0, "a", 0, out, 4); },
       ERROR_INVALID_PARAMETER},
      {"length below -1", [] { return MultiByteToWideChar(1252, 0, "a", -2, out, 4); },
       ERROR_INVALID_PARAMETER},
      {"negative capacity", [] { return MultiByteToWideChar(1252, 0, "a", 1, out, -1); },
       ERROR_INVALID_PARAMETER},
      {"null buffer with capacity", [] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [] { return MultiByteToWideChar(65001, 0, "a", 1, out, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown flags", [] { return MultiByteToWideChar(1252, 0x2, "a", 1, out, 4); },
       ERROR_INVALID_FLAGS},
      {"wide buffer too small",
       [] { return WideCharToMultiByte(1252, 0, u"abcd", 4, bytes, 3, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"wide null input",
       [] { return WideCharToMultiByte(1252, 0, nullptr, 1, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide empty input",
       [] { return WideCharToMultiByte(1252, 0, u"a", 0, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide unknown code page",
       [] { return WideCharToMultiByte(437, 0, u"a", 1, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide unknown flags",
       [] { return WideCharToMultiByte(1252, 0x40, u"a", 1, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    // Many neighbouring cases expect the same error, so without this reset one left by the
    // previous case could pass for the current one.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST(CodePageConventions, NoBestFitFlagIsAccepted) {
  char bytes[4];
  // The flag must not be refused as unknown, and a character with an exact match still converts to
  // one byte.
  EXPECT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, u"a", 1, bytes, 4, nullptr, nullptr),
            1);
  char16_t out[4];
  EXPECT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, "a", 1, out, 4), 1);
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
