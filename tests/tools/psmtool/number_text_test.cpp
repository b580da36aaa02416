// Numbers as text: shortest texts that read back exactly, reading whole
// texts only, and independence from the process locale.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tools/psmtool/NumberText.h"

namespace psmtool {
namespace {

// Shortest and General turn doubles into text, and ParseNumber and ParseUnsigned read text back,
// with an empty optional for what they refuse. The tests pair fixed tables with a round trip over
// random bit patterns, then repeat a few calls under a locale with a decimal comma.
TEST(NumberText, ShortestTexts) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},
      {-2, "-2"},
      {0.1, "0.1"},
      {-0.0, "-0"},
      {1e20, "1e+20"},
      {1e-7, "1e-07"},
      {123456789, "123456789"},
      {0.30000000000000004, "0.30000000000000004"},
      {HUGE_VAL, "inf"},
      {-HUGE_VAL, "-inf"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shortest(c.value), c.text);
}

TEST(NumberText, ShortestReadsBackBitForBit) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, unlike random values, also reach subnormals and the full span of exponents.
    const double v = std::bit_cast<double>(random());
    // The text of a NaN does not carry its payload, so its bits could not be compared.
    if (std::isnan(v)) continue;
    const auto back = ParseNumber(Shortest(v));
    ASSERT_TRUE(back) << Shortest(v);
    // Comparing bits catches a lost sign of zero, which == would miss.
    ASSERT_EQ(std::bit_cast<uint64_t>(*back), std::bit_cast<uint64_t>(v)) << Shortest(v);
  }
}

TEST(NumberText, ParsesWholeTextsOnly) {
  // Blanks and tabs around the number and a single plus sign are accepted. A number out of range
  // is not refused: it becomes infinity or zero, and 0.0001e400 is still 1e396 and too large.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1.5", 1.5},
      {" 2 ", 2},
      {"\t-3e2\t", -300},
      {"+4", 4},
      {".5", 0.5},
      {"5.", 5},
      {"1E3", 1000},
      {"inf", HUGE_VAL},
      {"-Infinity", -HUGE_VAL},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0.0},
      {"0.0001e400", HUGE_VAL},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"1,5", std::nullopt},
      {"1.5x", std::nullopt},
      {"x1", std::nullopt},
      {"+-1", std::nullopt},
      {"++1", std::nullopt},
      {"0x10", std::nullopt},
      {"1 2", std::nullopt},
      {"-", std::nullopt},
      {"e5", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = ParseNumber(c.text);
    // This must hold before both values are read below.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.value) << c.text;
    }
  }
  // NaN differs from itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(ParseNumber("nan").value()));
  EXPECT_TRUE(std::isnan(ParseNumber("NaN").value()));
  // -0.0 equals 0.0, so only the sign bit shows that the minus survived the underflow.
  EXPECT_TRUE(std::signbit(ParseNumber("-1e-400").value()));
}

TEST(NumberText, ParsesUnsignedIntegers) {
  EXPECT_EQ(ParseUnsigned("0"), 0u);
  // This is 2^64 - 1, the largest value that fits; the list below holds the next one, which must
  // be refused and not wrap to 0.
  EXPECT_EQ(ParseUnsigned("18446744073709551615"), 18446744073709551615ull);
  for (const char* bad : {"", "-1", "+1", " 1", "1 ", "18446744073709551616", "1.0", "x"})
    EXPECT_FALSE(ParseUnsigned(bad)) << bad;
}

TEST(NumberText, GeneralKeepsTheDigitsAskedFor) {
  // The count is of significant digits, not decimals, and 1.625 gets no padding zeros.
  EXPECT_EQ(General(2.0 / 3, 10), "0.6666666667");
  EXPECT_EQ(General(-4.729187823123e-05, 10), "-4.729187823e-05");
  EXPECT_EQ(General(1.625, 10), "1.625");
}

// A locale with a decimal comma must change nothing.
TEST(NumberText, IgnoresTheProcessLocale) {
  // A null name only asks for the current locale. The answer is copied because later setlocale
  // calls may overwrite the returned string.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* found = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
    if ((found = std::setlocale(LC_ALL, name))) break;
  if (!found) GTEST_SKIP() << "no locale with a decimal comma installed";
  const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  // Results are collected first and checked after the locale is restored, since a failed ASSERT
  // returns at once and would leave the comma locale to later tests.
  const std::string text = Shortest(1.5);
  const auto parsed = ParseNumber("2.25");
  const auto rejected = ParseNumber("2,25");
  const std::string general = General(0.125, 10);
  std::setlocale(LC_ALL, before.c_str());
  ASSERT_TRUE(comma);
  EXPECT_EQ(text, "1.5");
  EXPECT_EQ(parsed, 2.25);
  EXPECT_FALSE(rejected);
  EXPECT_EQ(general, "0.125");
}

}  // namespace
}  // namespace psmtool
