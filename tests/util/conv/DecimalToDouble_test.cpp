#include "util/conv/DecimalToDouble.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "util/conv/PowersOfFive.h"
#include "util/conv/support/DecimalCases.h"

namespace hx::util::conv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kMinSubnormal = std::nextafter(0.0, 1.0);

uint64_t Bits(double d) {
  return std::bit_cast<uint64_t>(d);
}

struct TextCase {
  std::string text;
  double expected;
  int end;  // characters read
};

class DecimalToDoubleText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecimalToDoubleText, ValueAndEnd) {
  const TextCase& c = GetParam();
  const char* end = nullptr;
  const double got = DecimalToDouble(c.text.c_str(), &end);
  EXPECT_EQ(Bits(got), Bits(c.expected)) << '"' << c.text << "\" gave " << got;
  EXPECT_EQ(end - c.text.c_str(), c.end) << '"' << c.text << '"';
}

const std::string kThousandZeros(1000, '0');
const std::string kFourHundredZeros(400, '0');

INSTANTIATE_TEST_SUITE_P(
    Grammar, DecimalToDoubleText,
    ::testing::Values(TextCase{"0.1", 0.1, 3}, TextCase{"-0", -0.0, 2}, TextCase{"-0.0e5", -0.0, 6},
                      TextCase{"0e999", 0.0, 5}, TextCase{"", 0.0, 0}, TextCase{"abc", 0.0, 0},
                      TextCase{"-", 0.0, 0}, TextCase{"-.", 0.0, 0}, TextCase{".", 0.0, 0},
                      TextCase{" \t\n\v\f\r12", 12.0, 8}, TextCase{"+5", 5.0, 2},
                      TextCase{"-.5", -0.5, 3}, TextCase{".5", 0.5, 2}, TextCase{"5.", 5.0, 2},
                      TextCase{"1.5.5", 1.5, 3}, TextCase{"007", 7.0, 3}, TextCase{"1e", 1.0, 1},
                      TextCase{"1e+", 1.0, 1}, TextCase{"1e-x", 1.0, 1}, TextCase{"1e 5", 1e5, 4},
                      TextCase{"1E5", 1e5, 3}, TextCase{"1d5", 1e5, 3}, TextCase{"1D-5", 1e-5, 4},
                      TextCase{"2.5e+3x", 2500.0, 6}, TextCase{"nan", 0.0, 0},
                      TextCase{"1.#INF", 1.0, 2}, TextCase{"12,5", 12.0, 2},
                      TextCase{"1e0000000000000000000000005", 1e5, 27}));

INSTANTIATE_TEST_SUITE_P(
    Limits, DecimalToDoubleText,
    ::testing::Values(TextCase{"1e309", kInf, 5}, TextCase{"-1e309", -kInf, 6},
                      TextCase{"1e-400", 0.0, 6}, TextCase{"-1e-400", -0.0, 7},
                      TextCase{"1e99999999999999999999", kInf, 22},
                      TextCase{"1.7976931348623157e308", DBL_MAX, 22},
                      TextCase{"1.7976931348623158e308", DBL_MAX, 22},
                      TextCase{"1.7976931348623159e308", kInf, 22},
                      TextCase{"0.99999999999999999e309", kInf, 23},
                      TextCase{"2.2250738585072014e-308", DBL_MIN, 23},
                      TextCase{"2.2250738585072011e-308", std::nextafter(DBL_MIN, 0.0), 23},
                      TextCase{"4.9406564584124654e-324", kMinSubnormal, 23},
                      TextCase{"2.4703282292062327e-324", 0.0, 23},
                      TextCase{"2.4703282292062328e-324", kMinSubnormal, 23},
                      TextCase{"1e-340", 0.0, 6}, TextCase{"99999999999999999e-341", 0.0, 22},
                      // The exponent text is cut once it exceeds 340: 1200 here, not 12000.
                      TextCase{"0." + kThousandZeros + "1e12000", 1e199, 1009},
                      TextCase{"0." + kFourHundredZeros + "1e400", 0.1, 407}));

INSTANTIATE_TEST_SUITE_P(
    SignificantDigits, DecimalToDoubleText,
    ::testing::Values(
        // Exactly halfway between 2^53 and 2^53 + 2: ties to even.
        TextCase{"9007199254740993", 9007199254740992.0, 16},
        TextCase{"9007199254740995", 9007199254740996.0, 16},
        // The 18th digit is not read, so this is the tie above, not a value past it.
        TextCase{"9007199254740993.0000001", 9007199254740992.0, 24},
        TextCase{"123456789012345678901", 1.2345678901234567e20, 21},
        TextCase{"0.000000000000000000001234", 1.234e-21, 26},
        TextCase{"1000000000000000000000000000000", 1e30, 31}));

TEST(DecimalToDoubleWide, ReadsUnitsNotLowBytes) {
  const char16_t text[] = u"  -2.5e1\u0131";  // U+0131 has the low byte of '1'
  const char16_t* end = nullptr;
  EXPECT_EQ(DecimalToDouble(text, &end), -25.0);
  EXPECT_EQ(end - text, 8);
  const char16_t arabicDigit[] = u"\u0661";
  EXPECT_EQ(DecimalToDouble(arabicDigit, &end), 0.0);
  EXPECT_EQ(end, arabicDigit);
  EXPECT_EQ(DecimalToDouble(u"0.1"), 0.1);
}

TEST(DecimalToDoubleTable, PowersOfFiveAreNormalisedAndConsistent) {
  using detail::kPowerOfFiveMax;
  using detail::kPowerOfFiveMin;
  using detail::kPowersOfFive;
  using u128 = unsigned __int128;
  auto entry = [](int q) {
    const auto& e = kPowersOfFive[q - kPowerOfFiveMin];
    return (u128{e.high} << 64) | e.low;
  };
  // Exact where 5^q fits in 64 bits.
  uint64_t power = 1;
  for (int q = 0; q <= 27; ++q, power *= 5) {
    const int shift = std::countl_zero(power) + 64;
    EXPECT_TRUE(entry(q) == (u128{power} << shift)) << q;
    EXPECT_EQ(detail::PowerOfFiveExponent(q), (64 - std::countl_zero(power)) - 128) << q;
  }
  // Neighbours differ by a factor of five up to the truncation of the entries.
  for (int q = kPowerOfFiveMin; q < kPowerOfFiveMax; ++q) {
    ASSERT_EQ(static_cast<int>(entry(q) >> 127), 1) << q;
    if (q == -1) continue;  // 5 * 5^-1 is the only exact power of two: checked above
    const u128 t = entry(q);
    // t * 5 / 2^b with b = 2 or 3 so that the result is normalised again.
    const u128 quarter = t >> 2;
    const u128 eighth = t >> 3;
    const u128 times5Over4 = quarter * 5 + (((t & 3) * 5) >> 2);
    const u128 times5Over8 = eighth * 5 + (((t & 7) * 5) >> 3);
    const u128 expected = (times5Over4 >> 127) != 0 ? times5Over4 : times5Over8;
    const u128 next = entry(q + 1);
    const u128 difference = next > expected ? next - expected : expected - next;
    EXPECT_TRUE(difference <= 4) << q;
    const int growth = detail::PowerOfFiveExponent(q + 1) - detail::PowerOfFiveExponent(q);
    EXPECT_EQ(growth, (times5Over4 >> 127) != 0 ? 2 : 3) << q;
  }
}

TEST(DecimalToDoubleKernel, FullSixtyFourBitDigitsAgreeWithStrtod) {
  std::mt19937_64 random(7);
  for (int n = 0; n < 20000; ++n) {
    const uint64_t digits = random() >> (random() % 64);
    const int q = static_cast<int>(random() % 700) - 360;
    const std::string text = std::to_string(digits) + "e" + std::to_string(q);
    ASSERT_EQ(Bits(ScaleDecimal(digits, q)), Bits(std::strtod(text.c_str(), nullptr))) << text;
  }
  EXPECT_EQ(ScaleDecimal(UINT64_MAX, -343), 0.0);
  EXPECT_EQ(ScaleDecimal(1, 309), kInf);
  EXPECT_EQ(ScaleDecimal(0, 100), 0.0);
}

// A sample of the long comparison in tests/util/conv/decimal_long_test.cpp.
class DecimalToDoubleSample : public ::testing::TestWithParam<conv_test::DecimalCaseKind> {};

TEST_P(DecimalToDoubleSample, AgreesWithStrtodBitForBit) {
  std::vector<std::string> mismatches;
  const uint64_t count = conv_test::CompareWithStrtod(GetParam(), 20000, 1234, mismatches);
  EXPECT_EQ(count, 0u);
  for (const std::string& m : mismatches) ADD_FAILURE() << m;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DecimalToDoubleSample,
                         ::testing::ValuesIn(conv_test::kAllDecimalCaseKinds),
                         [](const auto& info) { return conv_test::KindName(info.param); });

TEST(DecimalCaseSupport, CutKeepsSeventeenSignificantDigits) {
  EXPECT_EQ(conv_test::CutToSignificantDigits("123456789012345678901", 17),
            "123456789012345670000");
  EXPECT_EQ(conv_test::CutToSignificantDigits("-0.000123456789012345678901e5", 17),
            "-0.00012345678901234567e5");
  EXPECT_EQ(conv_test::CutToSignificantDigits("12345678901234567890.123e1", 17),
            "12345678901234567000.e1");
  EXPECT_EQ(conv_test::CutToSignificantDigits("1.5", 17), "1.5");
}

}  // namespace
}  // namespace hx::util::conv
