// Doubles as the files hold them, and the rounding of computed values, each
// checked on chosen cases and against printf on many random doubles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "util/conv/DoubleToText.h"

namespace {

using hx::util::conv::DoubleToText;
using hx::util::conv::kDoubleTextSize;
using hx::util::conv::RoundToDigits;

std::string Text(double value) {
  char text[kDoubleTextSize];
  return std::string(text, DoubleToText(value, text));
}

// What "%.*g" writes with the fewest digits from 15 on that read back as
// `value`: the layout the files have always had, found the slow way.
std::string Reference(double value) {
  char text[64];
  for (int digits = 15;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (digits == 17 || std::strtod(text, nullptr) == value) return text;
  }
}

TEST(DoubleToText, LayoutOfChosenValues) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},        // needs seventeen digits
      {9 * 0.001, "0.009000000000000001"},       // the noise RoundToDigits takes away
      {0.0001, "0.0001"},                        // lowest exponent in fixed notation
      {0.00001, "1e-05"},                        // two exponent digits at least
      {123456789012345.0, "123456789012345"},    // fifteen digits, fixed
      {1e15, "1e+15"},                           // exponent 15: scientific
      {1234567890123456.0, "1234567890123456"},  // sixteen digits keep it fixed
      {1e16, "1e+16"},
      {12345678901234567e3, "1.2345678901234567e+19"},
      {1e100, "1e+100"},
      {-1.5e-300, "-1.5e-300"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {5e-324, "4.94065645841247e-324"},  // subnormal: the general conversion
      {1.5e-320, "1.49998330077402e-320"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, Text(c.value)) << c.text;
    EXPECT_EQ(Reference(c.value), Text(c.value)) << c.text;
  }
}

TEST(DoubleToText, NotFiniteHasNoText) {
  for (double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ("", Text(value));
  }
}

TEST(DoubleToText, AgreesWithPrintfAndReadsBack) {
  std::mt19937_64 random(20260101);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int i = 0; i < 20000; ++i) {
    // Bit patterns cover every exponent; decimal-looking values cover the
    // usual measurements and the borders of fixed notation.
    double value;
    if (i % 2 == 0) {
      const uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    } else {
      value = RoundToDigits(mantissa(random) * std::pow(10.0, exponent(random)), 1 + i % 17);
    }
    const std::string text = Text(value);
    ASSERT_EQ(Reference(value), text);
    ASSERT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(RoundToDigits, ChosenValues) {
  struct Case {
    double value;
    int digits;
    double rounded;
  };
  const Case cases[] = {
      {9 * 0.001, 15, 0.009},
      {0.1 + 0.2, 15, 0.3},
      {0.1 + 0.2, 17, 0.1 + 0.2},
      {123.456, 2, 120.0},
      {-2.5, 1, -2.0},  // printf rounds the binary value half to even
      {0.0, 15, 0.0},
      {1e308 * 1.7, 15, 1.7e308},
      {5e-324, 15, 5e-324},
      {2.0 / 3.0, 0, 0.7},  // digits below 1 count as 1
      {2.0 / 3.0, 40, 2.0 / 3.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rounded, RoundToDigits(c.value, c.digits)) << c.value << " to " << c.digits;
  }
  EXPECT_TRUE(std::isnan(RoundToDigits(std::numeric_limits<double>::quiet_NaN(), 15)));
  EXPECT_EQ(-HUGE_VAL, RoundToDigits(-HUGE_VAL, 15));
}

}  // namespace
