// Streaming statistics: minimum, maximum, mean and NaN count, the same
// whatever the chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tools/psmtool/Statistics.h"

namespace psmtool {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = HUGE_VAL;

struct StatsCase {
  const char* name;
  std::vector<double> values;
  double min, max, mean;
  uint64_t nans;
};

void ExpectSame(double got, double want, const char* what, const char* name) {
  if (std::isnan(want))
    EXPECT_TRUE(std::isnan(got)) << name << " " << what << " " << got;
  else
    EXPECT_EQ(got, want) << name << " " << what;
}

TEST(Statistics, Cases) {
  const StatsCase cases[] = {
      {"Empty", {}, kNaN, kNaN, kNaN, 0},
      {"OnlyNaN", {kNaN, kNaN}, kNaN, kNaN, kNaN, 2},
      {"One", {-3}, -3, -3, -3, 0},
      {"NaNIgnored", {kNaN, 1, kNaN, 2, 6}, 1, 6, 3, 2},
      {"FirstNaNThenNegative", {kNaN, -5, -1}, -5, -1, -3, 1},
      {"PositiveInfinity", {1, kInf}, 1, kInf, kInf, 0},
      {"NegativeInfinity", {-kInf, 1}, -kInf, 1, -kInf, 0},
      {"BothInfinities", {-kInf, kInf, 0}, -kInf, kInf, kNaN, 0},
      {"HugeValuesDoNotOverflow", {1.5e308, 1.5e308}, 1.5e308, 1.5e308, 1.5e308, 0},
  };
  for (const auto& c : cases) {
    Statistics s;
    s.Put(c.values.data(), c.values.size());
    EXPECT_EQ(s.Count(), c.values.size()) << c.name;
    EXPECT_EQ(s.NanCount(), c.nans) << c.name;
    ExpectSame(s.Min(), c.min, "min", c.name);
    ExpectSame(s.Max(), c.max, "max", c.name);
    ExpectSame(s.Mean(), c.mean, "mean", c.name);
  }
}

TEST(Statistics, ChunksDoNotMatter) {
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> u(-1e3, 1e3);
  std::vector<double> values(10007);
  for (auto& v : values) v = random() % 97 == 0 ? kNaN : u(random);
  Statistics whole;
  whole.Put(values.data(), values.size());
  Statistics pieces;
  for (size_t i = 0; i < values.size();) {
    const size_t n = std::min<size_t>(1 + random() % 300, values.size() - i);
    pieces.Put(values.data() + i, n);
    i += n;
  }
  EXPECT_EQ(pieces.Count(), whole.Count());
  EXPECT_EQ(pieces.NanCount(), whole.NanCount());
  EXPECT_EQ(pieces.Min(), whole.Min());
  EXPECT_EQ(pieces.Max(), whole.Max());
  EXPECT_EQ(pieces.Mean(), whole.Mean());
}

// Ten million tenths summed in double drift in the ninth digit; the mean
// must come out to the last bit. Parts lost even to a long double sum
// (1 beside 1e20) are kept by the compensation.
TEST(Statistics, MeanOfManySmallValuesStaysExact) {
  Statistics s;
  std::vector<double> chunk(1 << 16, 0.1);
  for (int i = 0; i < 150; ++i) s.Put(chunk.data(), chunk.size());
  EXPECT_EQ(s.Mean(), 0.1);
  Statistics offset;
  const double big[] = {1e20, 1, -1e20, 1};
  offset.Put(big, 4);
  EXPECT_EQ(offset.Mean(), 0.5);
}

}  // namespace
}  // namespace psmtool
