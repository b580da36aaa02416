// DoubleToText and RoundToDigits against printf on millions of doubles, most
// of them of the kinds that take their quick roads (measured values with a
// few decimals, the times of a sampled axis) and the ones at their edges:
// near and at the halfway points of the last digit, at the borders of fixed
// notation, values that need sixteen or seventeen digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "util/conv/DoubleToText.h"
#include "util/conv/support/OnTwoThreads.h"

namespace {

using hx::util::conv::DoubleToText;
using hx::util::conv::kDoubleTextSize;
using hx::util::conv::RoundToDigits;

// "%.*g" with the fewest digits from 15 on that read back as the value.
std::string Reference(double value) {
  char text[64];
  for (int digits = 15;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (digits == 17 || std::strtod(text, nullptr) == value) return text;
  }
}

enum class Kind { Measured, Halfway, Borders, Bits, Axis };

double Next(Kind kind, std::mt19937_64& random) {
  switch (kind) {
    case Kind::Measured: {
      // Up to fifteen digits with up to eighteen of them after the point.
      const int digits = 1 + static_cast<int>(random() % 15);
      const uint64_t mantissa = random() % static_cast<uint64_t>(std::pow(10.0, digits));
      const int decimals = static_cast<int>(random() % 19);
      const double value = static_cast<double>(mantissa) / std::pow(10.0, decimals);
      return random() % 2 == 0 ? value : -value;
    }
    case Kind::Halfway: {
      // A fifteen-digit integer and a half, scaled: at or within a few units
      // of the last place of a halfway point of the fifteenth digit.
      const uint64_t base = 100'000'000'000'000 + random() % 900'000'000'000'000;
      double value = static_cast<double>(base) + 0.5;
      const int steps = static_cast<int>(random() % 7) - 3;
      for (int i = 0; i < steps; ++i) value = std::nextafter(value, 1e300);
      for (int i = 0; i > steps; --i) value = std::nextafter(value, 0.0);
      return value / std::pow(10.0, static_cast<double>(random() % 19));
    }
    case Kind::Borders: {
      // Around 1e-4, 1e15 and the powers of ten between.
      const int exponent = static_cast<int>(random() % 21) - 5;
      double value = std::pow(10.0, exponent);
      const int steps = static_cast<int>(random() % 9) - 4;
      for (int i = 0; i < steps; ++i) value = std::nextafter(value, 1e300);
      for (int i = 0; i > steps; --i) value = std::nextafter(value, 0.0);
      return value;
    }
    case Kind::Axis: {
      // x0 + k * dx as the writer computes the times of a sampled axis.
      static constexpr double kSteps[] = {0.001, 1e-4, 0.1, 0.5, 1.0 / 3.0, 2.5e-5, 0.02};
      const double x0 = static_cast<double>(random() % 2000) / 8 - 100;
      const double dx = kSteps[random() % std::size(kSteps)];
      return x0 + static_cast<double>(random() % 10'000'000) * dx;
    }
    case Kind::Bits: {
      // Any finite double with a decimal exponent of -6 to 16.
      for (;;) {
        const uint64_t bits = (random() & 0x800FFFFFFFFFFFFFull) |
                              (uint64_t{1003 + static_cast<uint64_t>(random() % 74)} << 52);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) return value;
      }
    }
  }
  return 0;
}

struct TextRun {
  Kind kind;
  const char* name;
  uint64_t count;
};

class DoubleToTextLong : public ::testing::TestWithParam<TextRun> {};

TEST_P(DoubleToTextLong, AgreesWithPrintf) {
  const TextRun run = GetParam();
  conv_test::ExpectNoMismatchesOnTwoThreads([&](int t, std::vector<std::string>& examples) {
    std::mt19937_64 random(0xD0B1E000u + static_cast<uint64_t>(run.kind) * 16 +
                           static_cast<uint64_t>(t));
    uint64_t mismatches = 0;
    for (uint64_t n = 0; n < run.count / 2; ++n) {
      const double value = Next(run.kind, random);
      char text[kDoubleTextSize];
      const std::string got(text, DoubleToText(value, text));
      const std::string expected = Reference(value);
      if (got != expected) {
        if (examples.size() < 10) examples.push_back(got + " against " + expected);
        ++mismatches;
      }
    }
    return mismatches;
  });
}

// "%.*g" read back, with 15 digits mostly and every other count.
TEST_P(DoubleToTextLong, RoundingAgreesWithPrintf) {
  const TextRun run = GetParam();
  std::mt19937_64 random(0x20D16175u + static_cast<uint64_t>(run.kind));
  uint64_t mismatches = 0;
  for (uint64_t n = 0; n < run.count / 2; ++n) {
    const double value = Next(run.kind, random);
    const int digits = random() % 2 == 0 ? 15 : 1 + static_cast<int>(random() % 17);
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    const double expected = std::strtod(text, nullptr);
    const double got = RoundToDigits(value, digits);
    if (std::memcmp(&got, &expected, sizeof got) != 0 && ++mismatches <= 10) {
      ADD_FAILURE() << value << " to " << digits << " digits: " << got << " against " << text;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Millions, DoubleToTextLong,
                         ::testing::Values(TextRun{Kind::Measured, "Measured", 2'000'000},
                                           TextRun{Kind::Halfway, "Halfway", 500'000},
                                           TextRun{Kind::Borders, "Borders", 200'000},
                                           TextRun{Kind::Bits, "Bits", 1'000'000},
                                           TextRun{Kind::Axis, "Axis", 1'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
