// DoubleToText against printf on millions of doubles, most of them of the
// kinds that take its quick road for fifteen digits (measured values with a
// few decimals) and the ones at its edges: near and at the halfway points of
// the fifteenth digit, at the borders of fixed notation, values that need
// sixteen or seventeen digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "util/conv/DoubleToText.h"

namespace {

using hx::util::conv::DoubleToText;
using hx::util::conv::kDoubleTextSize;

// "%.*g" with the fewest digits from 15 on that read back as the value.
std::string Reference(double value) {
  char text[64];
  for (int digits = 15;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (digits == 17 || std::strtod(text, nullptr) == value) return text;
  }
}

enum class Kind { Measured, Halfway, Borders, Bits };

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
  constexpr int kThreads = 2;
  const TextRun run = GetParam();
  uint64_t mismatches[kThreads] = {};
  std::vector<std::string> examples[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937_64 random(0xD0B1E000u + static_cast<uint64_t>(run.kind) * 16 + t);
      for (uint64_t n = 0; n < run.count / kThreads; ++n) {
        const double value = Next(run.kind, random);
        char text[kDoubleTextSize];
        const std::string got(text, DoubleToText(value, text));
        const std::string expected = Reference(value);
        if (got != expected) {
          if (examples[t].size() < 10) examples[t].push_back(got + " against " + expected);
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0u);
    for (const std::string& e : examples[t]) ADD_FAILURE() << e;
  }
}

INSTANTIATE_TEST_SUITE_P(Millions, DoubleToTextLong,
                         ::testing::Values(TextRun{Kind::Measured, "Measured", 2'000'000},
                                           TextRun{Kind::Halfway, "Halfway", 500'000},
                                           TextRun{Kind::Borders, "Borders", 200'000},
                                           TextRun{Kind::Bits, "Bits", 1'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
