// Axis ticks at 1-2-5 steps and their labels.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tools/psmtool/NiceTicks.h"
#include "tools/psmtool/NumberText.h"

namespace psmtool {
namespace {

using Labels = std::vector<std::string>;

// The tests check NiceTicks on fixed axes and random ranges, NiceBounds on ranges it widens in
// place, and TickLabel on single values. Ticks are whole multiples of a step of 1, 2 or 5 times a
// power of ten. The tick limit is an upper bound, so an axis may well get fewer.
struct TickCase {
  double lo, hi;
  int maxTicks;
  Labels labels;
};

TEST(NiceTicks, KnownAxes) {
  // From 0 to 0.5, a step of 0.05 needs 11 ticks, so a limit of 10 falls back to 0.1 with 6 ticks,
  // while a limit of 11 keeps 0.05. Plain labels on one axis share their number of decimals.
  const TickCase cases[] = {
      {0, 1, 6, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {0, 1, 11, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
      {0, 0.5, 10, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}},
      {0,
       0.5,
       11,
       {"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30", "0.35", "0.40", "0.45", "0.50"}},
      {-3, 2, 7, {"-3", "-2", "-1", "0", "1", "2"}},
      {0,
       4999.999,
       10,
       {"0", "500", "1000", "1500", "2000", "2500", "3000", "3500", "4000", "4500"}},
      {0, 4999.999, 5, {"0", "1000", "2000", "3000", "4000"}},
      {-2.25, 1.75, 5, {"-2", "-1", "0", "1"}},
      {0.013, 0.0171, 5, {"0.013", "0.014", "0.015", "0.016", "0.017"}},
      {1e6,
       1e6 + 0.5,
       6,
       {"1000000.0", "1000000.1", "1000000.2", "1000000.3", "1000000.4", "1000000.5"}},
      {0, 5e7, 6, {"0", "1e7", "2e7", "3e7", "4e7", "5e7"}},
      {0, 2.5e7, 6, {"0", "5e6", "1e7", "1.5e7", "2e7", "2.5e7"}},
      {2e-9, 9e-9, 4, {"2e-9", "4e-9", "6e-9", "8e-9"}},
      {-1e-5, 1e-5, 3, {"-1e-5", "0", "1e-5"}},
      {7, 7.1, 2, {"7.0", "7.1"}},
  };
  for (const auto& c : cases) {
    const AxisTicks t = NiceTicks(c.lo, c.hi, c.maxTicks);
    EXPECT_EQ(t.labels, c.labels) << c.lo << " " << c.hi << " " << c.maxTicks;
  }
}

// Over random ranges: every tick inside the range, no more than asked for,
// a 1-2-5 step, labels that read as the tick values, and the smallest such
// step (the next smaller nice step would give too many ticks).
TEST(NiceTicks, PropertiesOverRandomRanges) {
  std::mt19937_64 random(11);
  // Drawing the exponent evenly spreads the scales over 24 decades; drawing the scale itself would
  // leave nearly all ranges near the upper end.
  std::uniform_real_distribution<double> exponent(-12, 12), unit(-1, 1);
  for (int i = 0; i < 5000; ++i) {
    const double scale = std::pow(10.0, exponent(random));
    double lo = unit(random) * scale, hi = unit(random) * scale;
    if (lo == hi) continue;
    if (lo > hi) std::swap(lo, hi);
    const int maxTicks = 2 + static_cast<int>(random() % 12);
    const AxisTicks t = NiceTicks(lo, hi, maxTicks);
    ASSERT_TRUE(t.mantissa == 1 || t.mantissa == 2 || t.mantissa == 5);
    ASSERT_LE(t.values.size(), static_cast<size_t>(maxTicks));
    ASSERT_EQ(t.labels.size(), t.values.size());
    const double step = t.Step();
    // The tolerance follows the step because a fixed one would be too loose for tiny ranges and
    // too tight for huge ones.
    const double tolerance = step * 1e-6;
    for (size_t k = 0; k < t.values.size(); ++k) {
      ASSERT_GE(t.values[k], lo - tolerance);
      ASSERT_LE(t.values[k], hi + tolerance);
      if (k) {
        ASSERT_NEAR(t.values[k] - t.values[k - 1], step, tolerance);
      }
      const auto read = ParseNumber(t.labels[k]);
      ASSERT_TRUE(read) << t.labels[k];
      ASSERT_NEAR(*read, t.values[k], tolerance) << t.labels[k];
    }
    // The next smaller step of the 1-2-5 sequence would not fit.
    const double smaller = t.mantissa == 1 ? step / 2 : t.mantissa == 2 ? step / 2 : step * 0.4;
    // This counts the multiples of the smaller step inside the range: for 0 to 0.5 and 0.05 it is
    // 10 - 0 + 1 = 11. The 1e-9 keeps a bound that sits on a multiple from being lost to rounding.
    // A mantissa of 5 goes down to 2, hence the factor 0.4 above.
    const double count = std::floor(hi / smaller + 1e-9) - std::ceil(lo / smaller - 1e-9) + 1;
    ASSERT_GT(count, maxTicks) << lo << " " << hi << " " << maxTicks;
  }
}

TEST(NiceTicks, BoundsSitOnTicks) {
  double lo = -2.25, hi = 1.75;
  // Step 1 fits [-2.25, 1.75] with 4 ticks; the widened range keeps it even
  // though its 6 ticks are more than asked for.
  const AxisTicks ticks = NiceBounds(lo, hi, 5);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(ticks.labels, (Labels{"-3", "-2", "-1", "0", "1", "2"}));
  // A step of 0.1 would put 9 ticks in this range, so the step is 0.2 and the bounds move out to
  // its next multiples, 0 and 1.
  lo = 0.1, hi = 0.9;
  NiceBounds(lo, hi, 6);
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(hi, 1);
  // Both bounds are already multiples of the step 1 and must not move.
  lo = 3, hi = 7;
  NiceBounds(lo, hi, 5);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 7);
}

TEST(NiceTicks, Labels) {
  // The value is n times ten to the exponent: 15 and -3 give 0.015. Plain labels keep trailing
  // zeros, as in 1.0, while scientific ones drop them, so 200 and 5 give 2e7. INT64_MIN is there
  // because its negation does not fit in int64_t.
  const struct {
    int64_t n;
    int exponent;
    bool scientific;
    const char* text;
  } cases[] = {
      {0, 0, false, "0"},       {0, -2, false, "0.00"},
      {5, -1, false, "0.5"},    {-5, -1, false, "-0.5"},
      {15, -3, false, "0.015"}, {-123, -1, false, "-12.3"},
      {2, 3, false, "2000"},    {10, -1, false, "1.0"},
      {0, 6, true, "0"},        {15, 6, true, "1.5e7"},
      {200, 5, true, "2e7"},    {-25, -10, true, "-2.5e-9"},
      {1, -5, true, "1e-5"},    {INT64_MIN, 0, false, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(TickLabel(c.n, c.exponent, c.scientific), c.text);
}

}  // namespace
}  // namespace psmtool
