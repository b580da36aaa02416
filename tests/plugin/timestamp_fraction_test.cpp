#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "plugin/TimeStamp128.h"

namespace DataCache {
namespace {

// The top bit of the fraction weighs one half and the next one a quarter, so both together stand
// for 0.75.
constexpr uint64_t kHalf = uint64_t{1} << 63;
constexpr uint64_t kQuarter = uint64_t{1} << 62;
// The neighbour of 1.0 towards zero, which is 1 - 2^-53.
const double kBelowOne = std::nextafter(1.0, 0.0);

struct SubSecond {
  uint16_t ms, us, ns;
  bool operator==(const SubSecond&) const = default;
};

// ToFields fills all nine fields through references; the calendar part is dropped because only the
// sub-second fields matter here.
SubSecond SubSecondOf(const TimeStamp128& t) {
  uint16_t y, mo, d, h, mi, s;
  SubSecond r{};
  t.ToFields(y, mo, d, h, mi, s, r.ms, r.us, r.ns);
  return r;
}

TEST(TimeStampFraction, FractionToMilliMicroNano) {
  struct Case {
    double fraction;
    SubSecond expected;
  };
  // 0.0009999996 is 999999.6 ns, which rounds to 1000000 and so becomes 1 ms exactly.
  // 0.99999999951 would round to a full second in the same way and is held at 999999999 ns
  // instead.
  const Case cases[] = {
      {0.0, {0, 0, 0}},
      {0.5, {500, 0, 0}},
      {0.123456789, {123, 456, 789}},
      {0.000000001, {0, 0, 1}},
      {0.0000000004, {0, 0, 0}},
      {0.0000000006, {0, 0, 1}},        // nanoseconds round
      {0.0009999996, {1, 0, 0}},        // ... and carry into micro and milli
      {0.9999999999, {999, 999, 999}},  // never into the next second
      {0.99999999951, {999, 999, 999}},
      {0.999999999, {999, 999, 999}},
      {0.999999998, {999, 999, 998}},
  };
  for (const Case& c : cases) {
    TimeStamp128 t;
    t.FromFields(2020, 6, 15, 1, 2, 3, c.fraction);
    EXPECT_EQ(SubSecondOf(t), c.expected) << c.fraction;
  }
}

TEST(TimeStampFraction, FractionStaysBelowOne) {
  struct Case {
    uint64_t bits;
    double expected;
  };
  // Just below 1.0 doubles are 2^-53 apart, or 2048 fraction units. UINT64_MAX - 1023 is 2^64 -
  // 1024, halfway between the last double and 1.0, and ties go to the even neighbour, 1.0; from
  // there on the result has to be held down. One unit less still rounds down by itself.
  const Case cases[] = {
      {0, 0.0},
      {kHalf, 0.5},
      {kQuarter, 0.25},
      {1, 0x1p-64},
      {UINT64_MAX - (uint64_t{1} << 11) + 1, 1.0 - 0x1p-53},  // exactly the largest below 1
      {UINT64_MAX - 1024, 1.0 - 0x1p-53},                     // rounds down to it
      {UINT64_MAX - 1023, kBelowOne},                         // would round up to 1.0
      {UINT64_MAX, kBelowOne},
  };
  for (const Case& c : cases) {
    const double f = TimeStamp128(7, c.bits).Fraction();
    EXPECT_EQ(f, c.expected) << c.bits;
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
  }
  // The largest fraction still delivers a time inside its second.
  EXPECT_EQ(SubSecondOf(TimeStamp128(7, UINT64_MAX)), (SubSecond{999, 999, 999}));
}

TEST(TimeStampFraction, SetFractionCarriesIntoTheSeconds) {
  struct Case {
    int64_t seconds;
    double f;
    int64_t wantSeconds;
    uint64_t wantFraction;
  };
  // The whole part is taken with floor, so what remains is never negative: -1.5 splits into -2 and
  // 0.5, which turns second 10 into 8 and a half.
  const Case cases[] = {
      {10, 0.25, 10, kQuarter},
      {10, 0.0, 10, 0},
      {10, 1.0, 11, 0},
      {10, 1.5, 11, kHalf},
      {10, 3.75, 13, kHalf | kQuarter},
      {10, -0.25, 9, kHalf | kQuarter},  // a negative fraction borrows
      {10, -1.5, 8, kHalf},
      {0, -0.5, -1, kHalf},
      {-5, 0.5, -5, kHalf},
      // Summed in fixed point: as doubles these would lose the fraction.
      {int64_t{1} << 55, 0.25, int64_t{1} << 55, kQuarter},
      {-(int64_t{1} << 55), 0.25, -(int64_t{1} << 55), kQuarter},
  };
  for (const Case& c : cases) {
    TimeStamp128 t(c.seconds, 12345);  // the old fraction is replaced
    t.SetFraction(c.f);
    EXPECT_EQ(t.seconds, c.wantSeconds) << c.seconds << " + " << c.f;
    EXPECT_EQ(t.fraction, c.wantFraction) << c.seconds << " + " << c.f;
  }
}

// Unlike SetFraction, the whole part is discarded and not carried: 1.5 leaves second 10 in place,
// and -0.25 gives 0.75 without borrowing.
TEST(TimeStampFraction, FromFieldsKeepsOnlyTheFractionalPart) {
  struct Case {
    double fraction;
    uint64_t bits;
  };
  const Case cases[] = {
      {0.0, 0}, {0.5, kHalf}, {1.5, kHalf}, {7.25, kQuarter}, {-0.25, kHalf | kQuarter}, {-1.0, 0},
  };
  for (const Case& c : cases) {
    TimeStamp128 t;
    t.FromFields(1904, 1, 1, 0, 0, 10, c.fraction);
    EXPECT_EQ(t.seconds, 10) << c.fraction;
    EXPECT_EQ(t.fraction, c.bits) << c.fraction;
  }
}

TEST(TimeStampFraction, DoubleToFixedPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double d;
    int64_t seconds;
    uint64_t fraction;
  };
  // Truncation applies to the magnitude before the sign, so -2^-65 becomes 0, while -2^-64 is one
  // full unit below zero: second -1 with every fraction bit set. Values out of range stop at the
  // nearest end, and a NaN goes to the end its sign bit points to.
  const Case cases[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {1.5, 1, kHalf},
      {-0.25, -1, kHalf | kQuarter},  // negative instants keep a positive fraction
      {-1.5, -2, kHalf},
      {-2.0, -2, 0},
      {0x1p-64, 0, 1},
      {0x1p-65, 0, 0},   // below the last fraction bit: truncated
      {-0x1p-65, 0, 0},  // toward zero
      {-0x1p-64, -1, UINT64_MAX},
      {3 * 0x1p-66, 0, 0},  // 0.75 units truncate to 0
      {1e-19, 0, 1},        // 1.84 units
      {std::numeric_limits<double>::denorm_min(), 0, 0},
      {0x1p51 + 0.5, int64_t{1} << 51, kHalf},
      {0x1p62, int64_t{1} << 62, 0},
      {-0x1p63, INT64_MIN, 0},
      {0x1p63, INT64_MAX, UINT64_MAX},  // beyond 64 integer bits: saturates
      {1e300, INT64_MAX, UINT64_MAX},
      {-1e300, INT64_MIN, 0},
      {inf, INT64_MAX, UINT64_MAX},
      {-inf, INT64_MIN, 0},
      {nan, INT64_MAX, UINT64_MAX},
      {-nan, INT64_MIN, 0},
  };
  for (const Case& c : cases) {
    const TimeStamp128 t = TimeStamp128::FromDouble(c.d);
    EXPECT_EQ(t.seconds, c.seconds) << c.d;
    EXPECT_EQ(t.fraction, c.fraction) << c.d;
  }
}

TEST(TimeStampFraction, FixedPointToDouble) {
  struct Case {
    int64_t seconds;
    uint64_t fraction;
    double d;
  };
  // For second -1 with all fraction bits set, converting the fraction alone would round it to 1.0
  // and the sum to 0, losing the -2^-64. The largest stamp lies 2^-64 below 2^63, and the nearest
  // double is 2^63 itself.
  const Case cases[] = {
      {0, 0, 0.0},
      {1, kHalf, 1.5},
      {-1, kHalf | kQuarter, -0.25},
      {-2, kHalf, -1.5},
      {-1, UINT64_MAX, -0x1p-64},
      {INT64_MIN, 0, -0x1p63},  // the most negative value has no positive twin
      {INT64_MAX, UINT64_MAX, 0x1p63},
      {int64_t{1} << 40, kQuarter, 0x1p40 + 0.25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeStamp128(c.seconds, c.fraction).ToDouble(), c.d) << c.seconds;
  }
}

TEST(TimeStampFraction, NegativeInstantsThroughTheCalendar) {
  // A quarter second before 1904: the last second of 1903, 750 ms into it.
  const TimeStamp128 t = TimeStamp128::FromDouble(-0.25);
  uint16_t y, mo, d, h, mi, s, ms, us, ns;
  t.ToFields(y, mo, d, h, mi, s, ms, us, ns);
  EXPECT_EQ(y, 1903);
  EXPECT_EQ(mo, 12);
  EXPECT_EQ(d, 31);
  EXPECT_EQ(s, 59);
  EXPECT_EQ(ms, 750);
  EXPECT_GE(t.Fraction(), 0.0);

  TimeStamp128 u;
  u.FromFields(1903, 12, 31, 23, 59, 59, 0.75);
  // Compares seconds and fraction exactly, which works because 0.75 has an exact binary form. It
  // also covers the hour and minute not checked above.
  EXPECT_EQ(u, t);
}

TEST(TimeStampFraction, SecondsSinceYear0) {
  TimeStamp128 t;
  // The whole part is the distance from the start of year 0 to 1904, 695420 days of 86400 seconds,
  // so only the half second is left. Doubles of this size are 2^-17 apart, so the half is held
  // exactly.
  t.FromSecondsSinceYear0(60084288000.5);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.fraction, kHalf);
  EXPECT_EQ(t.ToSecondsSinceYear0(), 60084288000.5);

  t.FromSecondsSinceYear0(0.0);
  EXPECT_EQ(t.seconds, -TimeStamp128::kSecondsYear0To1904);
  EXPECT_EQ(t.fraction, 0u);
  EXPECT_EQ(t.ToSecondsSinceYear0(), 0.0);

  // Half a second before the origin is stored as the second before it plus one half, the same
  // borrowing as for instants before 1904.
  t.FromSecondsSinceYear0(-0.5);  // before the calendar origin
  EXPECT_EQ(t.seconds, -TimeStamp128::kSecondsYear0To1904 - 1);
  EXPECT_EQ(t.fraction, kHalf);
}

TEST(TimeStampFraction, OrderedAs128BitIntegers) {
  // Strictly ascending, so the indexes alone give the expected answer for each pair. Seconds
  // compare as signed and decide first; the fraction compares as unsigned, which places -0.5,
  // stored as -1 and one half, after -1.
  const TimeStamp128 ordered[] = {
      TimeStamp128(),  // no time is the smallest
      TimeStamp128(-2, UINT64_MAX),
      TimeStamp128(-1, 0),
      TimeStamp128(-1, kHalf),  // -0.5
      TimeStamp128(0, 0),
      TimeStamp128(0, 1),
      TimeStamp128(0, UINT64_MAX),
      TimeStamp128(1, 0),
      TimeStamp128(INT64_MAX, UINT64_MAX),
  };
  for (size_t i = 0; i < std::size(ordered); ++i) {
    // Runs over both orders of each pair and over each element with itself, so a comparison that
    // is true both ways, or true for equal stamps, fails.
    for (size_t j = 0; j < std::size(ordered); ++j) {
      EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << ' ' << j;
      EXPECT_EQ(ordered[i] == ordered[j], i == j) << i << ' ' << j;
    }
  }
}

}  // namespace
}  // namespace DataCache
