// Reduction to a minimum/maximum pair per pixel column: every column's
// minimum and maximum survive, in their order, the number of points stays
// bounded, and values that cannot be drawn break the line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tools/psmtool/MinMaxDecimator.h"

namespace psmtool {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<PlotPoint> Decimate(const std::vector<double>& values, uint32_t columns,
                                size_t chunk = 1000) {
  MinMaxDecimator d(values.size(), columns);
  for (size_t i = 0; i < values.size(); i += chunk)
    d.Put(values.data() + i, std::min(chunk, values.size() - i));
  return d.Points();
}

// For random series and widths: per column (by the definition i * W / N)
// the kept points are exactly the first minimum and first maximum of its
// finite values, in index order.
TEST(MinMaxDecimator, KeepsEveryColumnsMinimumAndMaximum) {
  std::mt19937_64 random(5);
  for (int round = 0; round < 60; ++round) {
    const size_t n = 1 + random() % 20000;
    const uint32_t columns = 1 + random() % 700;
    std::vector<double> values(n);
    std::normal_distribution<double> normal;
    for (auto& v : values) {
      v = std::round(normal(random) * 4);  // repeated values: ties keep the first
      if (random() % 50 == 0) v = kNaN;
    }
    const auto points = Decimate(values, columns, 1 + random() % 5000);

    std::vector<PlotPoint> expected;
    for (uint64_t c = 0; c < columns; ++c) {
      bool any = false;
      size_t lo = 0, hi = 0;
      for (size_t i = 0; i < n; ++i) {
        if (i * columns / n != c || std::isnan(values[i])) continue;
        if (!any) lo = hi = i, any = true;
        if (values[i] < values[lo]) lo = i;
        if (values[i] > values[hi]) hi = i;
      }
      if (!any) continue;
      expected.push_back({std::min(lo, hi), values[std::min(lo, hi)], false});
      if (lo != hi) expected.push_back({std::max(lo, hi), values[std::max(lo, hi)], false});
    }
    ASSERT_EQ(points.size(), expected.size()) << n << " values, " << columns << " columns";
    ASSERT_LE(points.size(), 2u * columns);
    for (size_t k = 0; k < points.size(); ++k) {
      ASSERT_EQ(points[k].index, expected[k].index) << k;
      ASSERT_EQ(points[k].value, expected[k].value) << k;
    }
  }
}

TEST(MinMaxDecimator, ShortSeriesKeepEveryValue) {
  const std::vector<double> values{3, 1, 4, 1, 5};
  const auto points = Decimate(values, 100);
  ASSERT_EQ(points.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(points[i].index, i);
    EXPECT_EQ(points[i].value, values[i]);
    EXPECT_FALSE(points[i].breakBefore);
  }
}

TEST(MinMaxDecimator, ColumnsWithoutDrawableValuesBreakTheLine) {
  const double inf = HUGE_VAL;
  const auto points = Decimate({1, 2, kNaN, 3, inf, -inf, 4, kNaN, kNaN}, 9);
  ASSERT_EQ(points.size(), 4u);
  const bool breaks[] = {false, false, true, true};
  const uint64_t indices[] = {0, 1, 3, 6};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(points[k].index, indices[k]);
    EXPECT_EQ(points[k].breakBefore, breaks[k]) << k;
  }
}

TEST(MinMaxDecimator, GapInsideAColumnWithValuesDoesNotBreak) {
  // Two columns of four values; the NaN is hidden inside the first one.
  const auto points = Decimate({1, kNaN, 5, 2, 7, 8, 6, 9}, 2);
  ASSERT_EQ(points.size(), 4u);
  for (const auto& p : points) EXPECT_FALSE(p.breakBefore);
  EXPECT_EQ(points[0].value, 1);
  EXPECT_EQ(points[1].value, 5);
  EXPECT_EQ(points[2].value, 6);
  EXPECT_EQ(points[3].value, 9);
}

TEST(MinMaxDecimator, MaximumBeforeMinimumKeepsItsOrder) {
  const auto points = Decimate({9, 5, 1, 3}, 1);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].index, 0u);
  EXPECT_EQ(points[0].value, 9);
  EXPECT_EQ(points[1].index, 2u);
  EXPECT_EQ(points[1].value, 1);
}

TEST(MinMaxDecimator, TracksTheRangeOfFiniteValues) {
  MinMaxDecimator d(5, 2);
  const double values[] = {kNaN, 2, -HUGE_VAL, -7, 3};
  d.Put(values, 5);
  EXPECT_TRUE(d.HasFinite());
  EXPECT_EQ(d.Min(), -7);
  EXPECT_EQ(d.Max(), 3);
  EXPECT_EQ(d.Received(), 5u);

  MinMaxDecimator none(2, 2);
  const double nans[] = {kNaN, kNaN};
  none.Put(nans, 2);
  EXPECT_FALSE(none.HasFinite());
  EXPECT_TRUE(none.Points().empty());
}

TEST(MinMaxDecimator, MoreValuesThanAnnouncedGoIntoTheLastColumn) {
  MinMaxDecimator d(4, 2);
  const double values[] = {1, 2, 3, 4, 50, -50};
  d.Put(values, 6);
  const auto& points = d.Points();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[2].value, 50);
  EXPECT_EQ(points[3].value, -50);
}

TEST(MinMaxDecimator, HugeCountsDoNotOverflowTheColumnArithmetic) {
  // 2^62 values announced over 4096 columns: the first values all fall into
  // column 0, so they reduce to two points.
  MinMaxDecimator d(uint64_t{1} << 62, 4096);
  std::vector<double> values(100000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(i * 0.01);
  d.Put(values.data(), values.size());
  EXPECT_EQ(d.Points().size(), 2u);
}

}  // namespace
}  // namespace psmtool
