/*
 * Checks the conversion of decimal text to double, mostly bit for bit. Fixed texts cover the
 * grammar, the limits of the range and ties; Expansion prints halfway points between doubles
 * exactly, and the tests nudge them to either side. The table of powers of five and the kernel
 * ScaleDecimal are tested apart from the text, and random samples are held against strtod. The
 * last tests time tokens of 100,000 and 1,000,000 digits to show that the work grows linearly.
 */
#include "util/conv/DecimalToDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/conv/PowersOfFive.h"
#include "util/conv/support/DecimalCases.h"

namespace hx::util::conv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kMinSubnormal = std::nextafter(0.0, 1.0);

// Equal bits tell -0.0 from 0.0, which == takes for the same.
uint64_t Bits(double d) {
  return std::bit_cast<uint64_t>(d);
}

// Keeps timed conversions from being optimised away.
volatile double benchmarkSink = 0;

struct TextCase {
  std::string text;
  double expected;
  int end;  // characters read
};

class DecimalToDoubleText : public ::testing::TestWithParam<TextCase> {};

// Checks the value and the place where reading stopped; for a text without a number the end
// pointer must be the start of the text, before any blanks or sign.
TEST_P(DecimalToDoubleText, ValueAndEnd) {
  const TextCase& c = GetParam();
  const char* end = nullptr;
  const double got = DecimalToDouble(c.text.c_str(), &end);
  EXPECT_EQ(Bits(got), Bits(c.expected)) << '"' << c.text << "\" gave " << got;
  EXPECT_EQ(end - c.text.c_str(), c.end) << '"' << c.text << '"';
}

const std::string kThousandZeros(1000, '0');
const std::string kFourHundredZeros(400, '0');

// Reading stops at the first character that cannot continue the number. An exponent letter counts
// only if digits follow: "1e+" ends after 1 character, while "1e 5" is read to its end, since a
// space may stand before the exponent's digits. The letters d and D serve as e does. In "1.#INF"
// the point still belongs to the number, so the end is 2.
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

// Overflow gives infinity, and underflow a zero that keeps its sign. The point halfway from the
// largest double to 2^1024 is about 1.79769313486231581e308, so the text ending in 158 still
// rounds down to DBL_MAX and the one ending in 159 goes to infinity. At the other end, half the
// smallest subnormal is about 2.47032822920623272e-324, which separates the texts ending in 327
// and 328.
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
                      // The value decides, not the exponent text: 10^10999 and 10^-1.
                      TextCase{std::string("0.") + kThousandZeros + "1e12000", kInf, 1009},
                      TextCase{std::string("0.") + kFourHundredZeros + "1e400", 0.1, 407},
                      TextCase{std::string("1") + kThousandZeros + "e-1308", 1e-308, 1007},
                      TextCase{std::string("1") + kThousandZeros + "e-1325", 0.0, 1007},
                      TextCase{"1e-99999999999999999999999", 0.0, 26}));

// The exact decimal expansion of x (a long double holds every halfway point between doubles),
// its last digit moved by offset, with `tail` after it.
std::string Expansion(long double x, int offset = 0, const std::string& tail = "") {
  // The format gives 1001 significant digits, more than the longest halfway point here needs; with
  // the point, the exponent and the final null they fit the buffer.
  char text[1200];
  std::snprintf(text, sizeof text, "%.1000Le", x);
  std::string digits(text, std::strchr(text, 'e'));
  const std::string exponent = std::strchr(text, 'e');
  // The zeros that only fill up the precision go, so that offset changes the last significant
  // digit. A value such as 1 would leave a bare point, which goes as well.
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.back() == '.') digits.pop_back();
  // A last digit from 1 to 8 can move by one either way without a carry.
  digits.back() = static_cast<char>(digits.back() + offset);  // never a 0 or a 9 here
  return digits + tail + exponent;
}

// Half of the smallest subnormal, 2^-1074. No double can hold it, hence the long double; three
// times this value is the next halfway point up, between 2^-1074 and 2^-1073.
const long double kHalfMinSubnormal = std::ldexp(1.0L, -1075);
// Halfway between the largest double and 2^1024.
const long double kAboveMax = std::ldexp(1.0L, 1024) - std::ldexp(1.0L, 970);
// Halfway between the two smallest normal doubles.
const long double kAboveMinNormal = std::ldexp(1.0L, -1022) + std::ldexp(1.0L, -1075);

// The first two ties go opposite ways, because the neighbour whose last mantissa bit is 0 wins:
// the text ending in 993 goes down to 992, the one ending in 995 up to 996. Rounding ties always
// up or always down would fail one of them. Any nineteen digits fit in 64 bits, as 2^64 is
// 18446744073709551616, a number of twenty digits.
INSTANTIATE_TEST_SUITE_P(
    SignificantDigits, DecimalToDoubleText,
    ::testing::Values(
        // Exactly halfway between 2^53 and 2^53 + 2: ties to even.
        TextCase{"9007199254740993", 9007199254740992.0, 16},
        TextCase{"9007199254740995", 9007199254740996.0, 16},
        // A digit after the tie, however far, takes it up; zeros keep it.
        TextCase{"9007199254740993.0000001", 9007199254740994.0, 24},
        TextCase{std::string("9007199254740993.") + kThousandZeros, 9007199254740992.0, 1017},
        TextCase{std::string("9007199254740993.") + kThousandZeros + "1", 9007199254740994.0, 1018},
        TextCase{std::string("9007199254740992.") + kThousandZeros + "1", 9007199254740992.0, 1018},
        // Exactly representable, but one unit too low from a 17-digit cut.
        TextCase{"1.0192394256591796875e-05", std::bit_cast<double>(0x3EE5600000000000ull), 25},
        TextCase{"123456789012345678901", 1.2345678901234568e20, 21},
        // Nineteen digits are still the fast path, twenty are not.
        TextCase{"9999999999999999999", 1e19, 19},
        TextCase{"18446744073709551615", 18446744073709551616.0, 20},
        TextCase{"0.000000000000000000001234", 1.234e-21, 26},
        TextCase{"1000000000000000000000000000000", 1e30, 31},
        TextCase{std::string("1") + std::string(69, '0'), 1e69, 70},
        // An exponent after the 60th character counts.
        TextCase{std::string("1") + std::string(64, '0') + "e-64", 1.0, 69}));

// halfway lies exactly between below and the next double up. The test derives the upper neighbour
// and the winner of the tie from below.
struct HalfwayCase {
  const char* name;
  long double halfway;
  double below;
};

class DecimalToDoubleHalfway : public ::testing::TestWithParam<HalfwayCase> {};

// Halfway points of up to 767 significant digits, exact, one unit in the last digit off, and
// with a non-zero digit far beyond the digits that can decide alone.
TEST_P(DecimalToDoubleHalfway, LongExpansionsRoundToTheirSide) {
  const HalfwayCase& c = GetParam();
  // For DBL_MAX this is infinity, so overflow is tested as rounding to the upper neighbour like
  // any other case.
  const double above = std::nextafter(c.below, kInf);
  // The bit patterns of neighbouring doubles differ by one, so exactly one of the two is even and
  // wins the tie. For 0.0 that is the lower one. DBL_MAX ends in a 1 bit, so its tie goes to
  // infinity.
  const bool belowIsEven = (Bits(c.below) & 1) == 0;
  const struct {
    std::string text;
    double expected;
  } texts[] = {
      {Expansion(c.halfway), belowIsEven ? c.below : above},
      {Expansion(c.halfway, -1), c.below},
      {Expansion(c.halfway, 1), above},
      {Expansion(c.halfway, 0, std::string(500, '0') + "1"), above},
      {Expansion(c.halfway, 0, std::string(500, '0')), belowIsEven ? c.below : above},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(Bits(DecimalToDouble(t.text.c_str())), Bits(t.expected)) << c.name << ": " << t.text;
    // Rounding must mirror for negative values; where the result is zero, the sign bit is still
    // expected.
    EXPECT_EQ(Bits(DecimalToDouble(("-" + t.text).c_str())), Bits(-t.expected)) << c.name;
  }
}

// The names become part of the test names, so they must differ and may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Extremes, DecimalToDoubleHalfway,
    ::testing::Values(
        HalfwayCase{"HalfTheSmallestSubnormal", kHalfMinSubnormal, 0.0},
        HalfwayCase{"AboveTheSmallestSubnormal", 3 * kHalfMinSubnormal, kMinSubnormal},
        HalfwayCase{"BelowTheSmallestNormal", std::ldexp(1.0L, -1022) - kHalfMinSubnormal,
                    std::nextafter(DBL_MIN, 0.0)},
        HalfwayCase{"AboveTheSmallestNormal", kAboveMinNormal, DBL_MIN},
        HalfwayCase{"AboveOne", 1.0L + std::ldexp(1.0L, -53), 1.0},
        HalfwayCase{"AboveTheLargestDouble", kAboveMax, DBL_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

// Cutting each unit to its low byte would turn U+0131 into 0x31, the digit 1, and read the
// exponent as 11 with an end of 9. U+0661 is a digit in Unicode but not one of 0 to 9, so nothing
// is read and the end stays at the start.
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

// An entry is 5^q as a 128-bit integer with its top bit set, to be multiplied by 2 to the power
// PowerOfFiveExponent(q). For q = 1 the number 5 has 61 leading zeros in 64 bits, so it is shifted
// by 125, and the exponent is 3 - 128 = -125.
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
  // 5^27 is the last power below 2^64. The multiplication after it wraps, which unsigned
  // arithmetic allows, and the product is not used.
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
    // 5 * t does not fit in 128 bits, so t is divided first and the bits shifted out are
    // multiplied separately and added back. This gives the whole part of 5 * t / 4 and of 5 * t /
    // 8.
    const u128 eighth = t >> 3;
    const u128 times5Over4 = quarter * 5 + (((t & 3) * 5) >> 2);
    const u128 times5Over8 = eighth * 5 + (((t & 7) * 5) >> 3);
    // As t is at least 2^127, 5 * t / 4 either keeps its top bit or passes 2^128 and wraps to less
    // than 2^126. A clear top bit therefore means that the division by 8 is the right one.
    const u128 expected = (times5Over4 >> 127) != 0 ? times5Over4 : times5Over8;
    const u128 next = entry(q + 1);
    // The values are unsigned, so the smaller is taken from the larger.
    const u128 difference = next > expected ? next - expected : expected - next;
    EXPECT_TRUE(difference <= 4) << q;
    const int growth = detail::PowerOfFiveExponent(q + 1) - detail::PowerOfFiveExponent(q);
    // Dividing by 4 must raise the exponent by 2, dividing by 8 by 3: from 5^0 to 5^1 it goes from
    // -127 to -125.
    EXPECT_EQ(growth, (times5Over4 >> 127) != 0 ? 2 : 3) << q;
  }
}

TEST(DecimalToDoubleKernel, FullSixtyFourBitDigitsAgreeWithStrtod) {
  std::mt19937_64 random(7);
  for (int n = 0; n < 20000; ++n) {
    // The random shift of 0 to 63 spreads the digits over all lengths from 64 bits down to one.
    // Powers from -360 to 339 reach into underflow and overflow on either side.
    const uint64_t digits = random() >> (random() % 64);
    const int q = static_cast<int>(random() % 700) - 360;
    const std::string text = std::to_string(digits) + "e" + std::to_string(q);
    ASSERT_EQ(Bits(ScaleDecimal(digits, q)), Bits(std::strtod(text.c_str(), nullptr))) << text;
  }
  // 1.8e19 * 10^-343 is about 1.8e-324, less than half the smallest subnormal, so even the largest
  // digits give zero at this power.
  EXPECT_EQ(ScaleDecimal(UINT64_MAX, -343), 0.0);
  EXPECT_EQ(ScaleDecimal(1, 309), kInf);
  EXPECT_EQ(ScaleDecimal(0, 100), 0.0);
}

// A sample of the long comparison in tests/util/conv/decimal_long_test.cpp: every kind of text
// read narrow, and the long texts on every path.
struct SampleRun {
  conv_test::DecimalCaseKind kind;
  conv_test::ConversionPath path;
  uint64_t count;
};

class DecimalToDoubleSample : public ::testing::TestWithParam<SampleRun> {};

TEST_P(DecimalToDoubleSample, AgreesWithStrtodBitForBit) {
  const SampleRun& run = GetParam();
  std::vector<std::string> mismatches;
  EXPECT_EQ(conv_test::CompareWithStrtod(run.kind, run.path, run.count, 1234, mismatches), 0u);
  // Each text collected becomes a failure of its own, so that it can be tried alone.
  for (const std::string& m : mismatches) ADD_FAILURE() << m;
}

std::string SampleName(const ::testing::TestParamInfo<SampleRun>& info) {
  return std::string(conv_test::KindName(info.param.kind)) + "_" +
         conv_test::PathName(info.param.path);
}

std::vector<SampleRun> SampleRuns() {
  using conv_test::ConversionPath;
  using conv_test::DecimalCaseKind;
  std::vector<SampleRun> runs;
  for (const DecimalCaseKind kind : conv_test::kAllDecimalCaseKinds) {
    // LongHalfway is left to the loop below, which runs it on every path; adding it here as well
    // would give two tests the same name, which GoogleTest refuses.
    if (kind != DecimalCaseKind::LongHalfway) runs.push_back({kind, ConversionPath::Narrow, 20000});
  }
  for (const ConversionPath path : conv_test::kAllConversionPaths) {
    runs.push_back({DecimalCaseKind::LongHalfway, path, 1500});
    // The narrow path is skipped because the first loop uses it for its kinds.
    if (path != ConversionPath::Narrow) runs.push_back({DecimalCaseKind::NearHalfway, path, 5000});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(KindsAndPaths, DecimalToDoubleSample, ::testing::ValuesIn(SampleRuns()),
                         SampleName);

// The shortest time of a few runs of f, in seconds.
template <class F>
double ShortestTime(F f) {
  // Longer than any real run, so the first measurement replaces it. Other load on the machine can
  // only add time, which makes the shortest run the best estimate.
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best;
}

struct LongTokenCase {
  const char* name;
  std::string (*make)(size_t n);  // a token of about n digits
  double expected;
};

class DecimalToDoubleLength : public ::testing::TestWithParam<LongTokenCase> {};

// Ten times the digits take about ten times as long: not a hundred (quadratic). A run that is
// fast in absolute terms passes as well, so that a busy machine's noise on the short token
// cannot fail it.
TEST_P(DecimalToDoubleLength, TimeIsLinearInTheDigits) {
  const LongTokenCase& c = GetParam();
  const std::string shorter = c.make(100'000);
  const std::string longer = c.make(1'000'000);
  // The wide copy serves only to check the value; the timing below uses narrow text.
  const std::u16string wide(longer.begin(), longer.end());
  EXPECT_EQ(Bits(DecimalToDouble(longer.c_str())), Bits(c.expected));
  EXPECT_EQ(Bits(DecimalToDouble(wide.c_str())), Bits(c.expected));
  const double tShorter = ShortestTime([&] { benchmarkSink = DecimalToDouble(shorter.c_str()); });
  const double tLonger = ShortestTime([&] { benchmarkSink = DecimalToDouble(longer.c_str()); });
  // Linear work gives a ratio near 10 and quadratic work one near 100, so the limit of 30 leaves
  // about a factor of three on either side.
  EXPECT_TRUE(tLonger < 30 * tShorter || tLonger < 0.25)
      << c.name << ": " << tShorter << " s for 100,000 digits, " << tLonger << " s for 1,000,000";
}

std::string Zeros(size_t n) {
  return std::string(n, '0');
}

// Each token hides what decides its value behind a long run of digits. In the first, only the
// final 1 lifts the tie from 9007199254740992 to 9007199254740994. With two zeros, LeadingZeros
// makes "0.001e3" and IntegerDigits "100e-2", so the exponent must cancel the run exactly to give
// 1. The last two put a 1 far behind a complete halfway point, which must still round up, to
// infinity and to the smallest subnormal.
INSTANTIATE_TEST_SUITE_P(
    MillionDigits, DecimalToDoubleLength,
    ::testing::Values(
        LongTokenCase{"TieBrokenAtTheEnd",
                      [](size_t n) { return std::string("9007199254740993.") + Zeros(n) + "1"; },
                      9007199254740994.0},
        LongTokenCase{"TieKeptByZeros",
                      [](size_t n) { return std::string("9007199254740993.") + Zeros(n); },
                      9007199254740992.0},
        LongTokenCase{
            "LeadingZeros",
            [](size_t n) { return std::string("0.") + Zeros(n) + "1e" + std::to_string(n + 1); },
            1.0},
        LongTokenCase{
            "IntegerDigits",
            [](size_t n) { return std::string("1") + Zeros(n) + "e-" + std::to_string(n); }, 1.0},
        LongTokenCase{"HalfwayAboveTheLargestDouble",
                      [](size_t n) { return Expansion(kAboveMax, 0, Zeros(n) + "1"); }, kInf},
        LongTokenCase{"HalfTheSmallestSubnormal",
                      [](size_t n) { return Expansion(kHalfMinSubnormal, 0, Zeros(n) + "1"); },
                      kMinSubnormal}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::util::conv
