/*
 * Exercises number formats made by CreateNumericFormat: their settings, their reference count, and
 * their reading of doubles and integers from UTF-16 text. Reads come in two forms, one given a
 * length and one that reports through a pointer where the token ended. The settings are applied
 * before reading, since separators and the exponent letter decide how a text is narrowed. Doubles
 * read by length run as parameterized tests that build a fresh format for each case; the other
 * reads loop over local tables. The last test calls the integer conversions directly, with no
 * format object.
 */
#include "util/conv/NumericFormatImp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "util/conv/IntegerConversion.h"
#include "util/conv/support/ConvPrinters.h"

namespace hx::util::conv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The deleter calls Release instead of delete because the object counts its own references. A new
// format starts with a count of one, so this single call frees it.
struct Releaser {
  void operator()(INumericFormat* format) const { format->Release(); }
};
using FormatPtr = std::unique_ptr<INumericFormat, Releaser>;

// An absent optional means the setter is not called at all, so the format keeps its initial state:
// no thousands separator (read back as 0) and exponent letter E. The decimal separator is set
// every time, even to the default point.
FormatPtr MakeFormat(char16_t decimal = u'.', std::optional<char16_t> thousands = std::nullopt,
                     std::optional<char16_t> exponent = std::nullopt) {
  FormatPtr format(CreateNumericFormat());
  format->SetDecimalSeparator(decimal);
  if (thousands) format->SetThousandsSeparator(*thousands);
  if (exponent) format->SetExponentChar(*exponent);
  return format;
}

// Builds `first` followed by count - 1 times `rest`, so Digits(70, u'1', u'0') is the text of
// 1e69. The count must be at least 1, because the first unit is overwritten without a check.
std::u16string Digits(size_t count, char16_t first, char16_t rest) {
  std::u16string text(count, rest);
  text[0] = first;
  return text;
}

TEST(NumericFormatImp, StartsWithPointNoThousandsSeparatorAndExponentE) {
  FormatPtr format(CreateNumericFormat());
  EXPECT_EQ(format->GetDecimalSeparator(), u'.');
  EXPECT_EQ(format->GetThousandsSeparator(), 0);
  EXPECT_EQ(format->GetExponentChar(), u'E');
  format->SetThousandsSeparator(u'\'');
  EXPECT_EQ(format->GetThousandsSeparator(), u'\'');
}

// Uses a raw pointer on purpose: the last Release here already destroys the object, and a
// FormatPtr would release it once more at the end of the scope.
TEST(NumericFormatImp, ReferenceCountStartsAtOne) {
  INumericFormat* format = CreateNumericFormat();
  EXPECT_EQ(format->AddRef(), 2u);
  EXPECT_EQ(format->Release(), 1u);
  EXPECT_EQ(format->Release(), 0u);  // deleted: a leak or double free shows under ASan
}

TEST(NumericFormatImp, ExponentLetterKeepsBothCases) {
  // The letter is set in lower case but read back in upper case, and both forms must then work as
  // the exponent mark in a text.
  FormatPtr format = MakeFormat(u'.', std::nullopt, u'\u00E9');  // é
  EXPECT_EQ(format->GetExponentChar(), u'\u00C9');               // É
  EXPECT_EQ(format->ToDouble(u"2\u00E93", 3), 2000.0);
  EXPECT_EQ(format->ToDouble(u"2\u00C93", 3), 2000.0);
  EXPECT_EQ(format->ToDouble(u"2e3", 3), 2000.0);  // e, E, d and D still work
  EXPECT_EQ(format->ToDouble(u"2D3", 3), 2000.0);
}

// The length is kept apart from the text so that a case can cut its text short: "123" with length
// 2 reads as 12. The name becomes part of the test name, so it must be unique within its suite and
// hold only characters that GoogleTest accepts there.
struct ToDoubleCase {
  const char* name;
  char16_t decimal;
  std::optional<char16_t> thousands;
  std::optional<char16_t> exponent;
  std::u16string text;
  uint32_t length;
  double expected;
};

class NumericFormatToDouble : public ::testing::TestWithParam<ToDoubleCase> {};

TEST_P(NumericFormatToDouble, Converts) {
  const ToDoubleCase& c = GetParam();
  FormatPtr format = MakeFormat(c.decimal, c.thousands, c.exponent);
  const double got = format->ToDouble(c.text.c_str(), c.length);
  // Compares bit patterns because -0.0 == 0.0 holds for doubles; a plain comparison would let the
  // NegativeZero case pass with the sign lost.
  EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.expected))
      << conv_test::Printable(c.text) << " gave " << got;
}

// 1 and 60 zeros with a thousands separator after every third digit, 80 characters: read whole.
const std::u16string kGroupedDigits = [] {
  std::u16string text = u"1";
  for (int i = 0; i < 20; ++i) text += u",000";
  return text;
}();

// The point counts as decimal beside a decimal comma only while it is not the thousands separator:
// "1.5" gives 1.5, but with the point set for grouping "1.234,5" gives 1234.5. In
// SeparatorAfterSixtyCharacters, 65 digits make 1e64 and the three zeros after the comma raise it
// to 1e67.
INSTANTIATE_TEST_SUITE_P(
    Separators, NumericFormatToDouble,
    ::testing::Values(
        ToDoubleCase{"CommaDecimal", u',', {}, {}, u"1,5", 3, 1.5},
        ToDoubleCase{"PointStillDecimalWithComma", u',', {}, {}, u"1.5", 3, 1.5},
        ToDoubleCase{"GroupedWithDecimalComma", u',', u'.', {}, u"1.234,5", 7, 1234.5},
        ToDoubleCase{"GroupedWithApostrophe", u'.', u'\'', {}, u"-1'234'567.25", 13, -1234567.25},
        ToDoubleCase{"GroupedDigitsReadWhole",
                     u'.',
                     u',',
                     {},
                     kGroupedDigits,
                     static_cast<uint32_t>(kGroupedDigits.size()),
                     1e60},
        // After the 60th character a separator is dropped as before it.
        ToDoubleCase{"SeparatorAfterSixtyCharacters",
                     u'.',
                     u',',
                     {},
                     Digits(65, u'1', u'0') + u",000",
                     69,
                     1e67},
        ToDoubleCase{"ExponentLetterX", u'.', {}, u'x', u"1.5x3", 5, 1500.0},
        ToDoubleCase{"ExponentLetterUpperX", u'.', {}, u'x', u"1.5X-3", 6, 0.0015},
        ToDoubleCase{"CommaExponent", u',', {}, {}, u"1,5E+3", 6, 1500.0},
        // A unit is narrowed to its low byte: U+0131 reads as '1'.
        ToDoubleCase{"LowByte", u'.', {}, {}, u"\u0131.5", 3, 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

// Several cases put the deciding character beyond the sixtieth. In SixtyFirstDigitCounts the final
// 9 is character 61, so a read cut at 60 would give 1e-58 instead of 1.9e-58. In
// ExponentAfterSixtyCharacters 65 digits make 1e64, which e-64 brings back to 1. ZeroUnitStops
// passes an explicit size to keep the embedded zero, and splits its literal because "\034" would
// be one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Lengths, NumericFormatToDouble,
    ::testing::Values(
        ToDoubleCase{"LengthCuts", u'.', {}, {}, u"123", 2, 12.0},
        ToDoubleCase{"LengthZero", u'.', {}, {}, u"123", 0, 0.0},
        ToDoubleCase{"ZeroUnitStops",
                     u'.',
                     {},
                     {},
                     std::u16string(u"12\0"
                                    u"34",
                                    5),
                     5,
                     12.0},
        ToDoubleCase{"SeventyDigitsReadWhole", u'.', {}, {}, Digits(70, u'1', u'0'), 70, 1e69},
        ToDoubleCase{"SixtyFirstDigitCounts",
                     u'.',
                     {},
                     {},
                     u"0." + Digits(57, u'0', u'0') + u"19",
                     61,
                     1.9e-58},
        ToDoubleCase{"ExponentAfterSixtyCharacters",
                     u'.',
                     {},
                     {},
                     Digits(65, u'1', u'0') + u"e-64",
                     69,
                     1.0},
        ToDoubleCase{"StrayLetterAfterSixtyCharacters",
                     u'.',
                     {},
                     {},
                     Digits(70, u'1', u'0') + u"x5",
                     72,
                     1e69},
        // Exactly representable, read one unit too low when only 17 digits counted.
        ToDoubleCase{
            "EveryDigitCounts", u',', {}, {}, u"1,0192394256591796875e-05", 25, 0x1.56p-17},
        ToDoubleCase{"NegativeZero", u'.', {}, {}, u"-0", 2, -0.0},
        ToDoubleCase{"Overflow", u'.', {}, {}, u"1e309", 5, kInf}),
    [](const auto& info) { return std::string(info.param.name); });

// The end pointer goes to the first white space or the terminating zero, even when the number
// stops earlier: "1.#INF" gives 1 but ends at 6. The special words count only in the exact case
// shown, so "nan" and "inf" read as 0.
TEST(NumericFormatToDoubleUntil, StopsAtWhiteSpaceAndKnowsTheSpecialWords) {
  FormatPtr format = MakeFormat(u',');
  struct Case {
    std::u16string text;
    double expected;  // NaN: expect NaN
    size_t end;
  };
  const Case cases[] = {
      {u"NaN\tx", std::numeric_limits<double>::quiet_NaN(), 3},
      {u"INF", kInf, 3},
      {u"-INF ", -kInf, 4},
      {u"nan", 0.0, 3},
      {u"inf", 0.0, 3},
      {u"1.#INF", 1.0, 6},
      {u"12.5 7", 12.5, 4},
      {u"2e3\r\n", 2000.0, 3},
      {u"1,5", 1.0, 3},  // no separator translation here
      {Digits(70, u'1', u'0'), 1e69, 70},
      {Digits(70, u'1', u'0') + u"x5 9", 1e69, 72},  // the number ends at the letter
      {Digits(65, u'1', u'0') + u"e-64\t", 1.0, 69},
      {u"", 0.0, 0},
  };
  for (const Case& c : cases) {
    const char16_t* end = nullptr;
    const double got = format->ToDoubleUntil(c.text.c_str(), end);
    // NaN compares unequal to itself, so EXPECT_EQ could never succeed for that case.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << conv_test::Printable(c.text);
    } else {
      EXPECT_EQ(got, c.expected) << conv_test::Printable(c.text);
    }
    EXPECT_EQ(static_cast<size_t>(end - c.text.c_str()), c.end) << conv_test::Printable(c.text);
  }
}

TEST(NumericFormatIntegers, ThirtyTwoBitReadsClampLikeA32BitLong) {
  FormatPtr format = MakeFormat(u',', u'.');
  struct Case {
    std::u16string text;
    int32_t expected;
  };
  const Case cases[] = {
      {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"-2147483649", INT32_MIN},
      {u"4294967297", INT32_MAX},            // not 1: no wrap-around
      {u"99999999999999999999", INT32_MAX},  // beyond 64 bits as well
      {u" -12x", -12},
      {u"1.234", 1234},
      {u"7,9", 7},
      {u"abc", 0},
      {u"+5", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format->ToInt32(c.text.c_str(), static_cast<uint32_t>(c.text.size())), c.expected)
        << conv_test::Printable(c.text);
  }
  const char16_t* end = nullptr;
  const char16_t text[] = u"-4294967297 9";
  EXPECT_EQ(format->ToInt32Until(text, end), INT32_MIN);
  EXPECT_EQ(end - text, 11);
  // The 8- and 16-bit reads keep the low bits of the clamped value.
  EXPECT_EQ(static_cast<int16_t>(format->ToInt32(u"70000", 5)), static_cast<int16_t>(70000));
  // 5000000000 clamps to 0x7FFFFFFF, whose low byte 0xFF is -1 as int8_t. Without the clamp the
  // low byte would be 0, so this case tells the two apart.
  EXPECT_EQ(static_cast<int8_t>(format->ToInt32(u"5000000000", 10)), static_cast<int8_t>(-1));
}

TEST(NumericFormatIntegers, SixtyFourBitReads) {
  // With a space as thousands separator, the 19 digits and 6 spaces of the first text make its
  // length of 25.
  FormatPtr format = MakeFormat(u'.', u' ');
  EXPECT_EQ(format->ToInt64(u"9 223 372 036 854 775 807", 25), INT64_MAX);
  EXPECT_EQ(format->ToInt64(u"9223372036854775808", 19), INT64_MAX);
  EXPECT_EQ(format->ToInt64(u"-9223372036854775809", 20), INT64_MIN);
  EXPECT_EQ(format->ToInt64(u"123", 2), 12);
  const char16_t* end = nullptr;
  const char16_t text[] = u"-42\t1";
  EXPECT_EQ(format->ToInt64Until(text, end), -42);
  EXPECT_EQ(end - text, 3);
  // Reset so that the check below proves ToInt64UntilAlt sets the pointer itself, rather than
  // seeing the value left by the call before.
  end = nullptr;
  EXPECT_EQ(format->ToInt64UntilAlt(text, end), -42);
  EXPECT_EQ(end - text, 3);
}

// UINT64_MAX - 1 shows that the value does not pass through a double, which would round it to
// 2^64. As with doubles, the end lies past trailing letters: "12ab" gives 12 and ends at 4.
TEST(NumericFormatIntegers, UnsignedSixtyFourBitReadsTheLargestValueExactly) {
  FormatPtr format(CreateNumericFormat());
  struct Case {
    std::u16string text;
    uint64_t expected;
    size_t end;
  };
  const Case cases[] = {
      {u"18446744073709551615", UINT64_MAX, 20},
      {u"18446744073709551614 ", UINT64_MAX - 1, 20},
      {u"18446744073709551616", UINT64_MAX, 20},  // clamped
      {u"9223372036854775808", uint64_t{1} << 63, 19},
      {u"abc", 0, 3},
      {u"", 0, 0},
      {u"12ab", 12, 4},
      {u"-1", UINT64_MAX, 2},  // the runtime's unsigned read negates
  };
  for (const Case& c : cases) {
    const char16_t* end = nullptr;
    EXPECT_EQ(format->ToUInt64Until(c.text.c_str(), end), c.expected)
        << conv_test::Printable(c.text);
    EXPECT_EQ(static_cast<size_t>(end - c.text.c_str()), c.end) << conv_test::Printable(c.text);
  }
}

// One sign may precede the digits; in "--5" the second sign ends the number before any digit,
// which gives 0. "0x1F" likewise stops at the x, after the leading 0.
TEST(IntegerConversion, SkipsWhiteSpaceAndStopsAtTheFirstOtherCharacter) {
  EXPECT_EQ(TextToInt32(" \t\v\f 42z"), 42);
  EXPECT_EQ(TextToInt64("--5"), 0);
  EXPECT_EQ(TextToInt64("0x1F"), 0);  // decimal only
  EXPECT_EQ(TextToUInt64("+7"), 7u);
}

}  // namespace
}  // namespace hx::util::conv
