#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "plugin/TimeStamp128.h"

namespace DataCache {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kOrigin = -TimeStamp128::kSecondsYear0To1904;  // 0000-01-01 since 1904

struct Fields {
  uint16_t year, month, day, hour, minute, second, ms, us, ns;
  bool operator==(const Fields&) const = default;
};

Fields ToFields(const TimeStamp128& t) {
  Fields f{};
  t.ToFields(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms, f.us, f.ns);
  return f;
}

std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':'
            << f.second << " +" << f.ms << "ms " << f.us << "us " << f.ns << "ns";
}

TimeStamp128 Stamp(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0, int32_t s = 0,
                   double fraction = 0.0) {
  TimeStamp128 t;
  t.FromFields(y, mo, d, h, mi, s, fraction);
  return t;
}

TEST(TimeStampCalendar, DefaultIsNoTime) {
  const TimeStamp128 t;
  EXPECT_EQ(t.seconds, INT64_MIN);
  EXPECT_EQ(t.fraction, 0u);
  EXPECT_TRUE(t.IsNoTime());
  EXPECT_FALSE(Stamp(1904, 1, 1).IsNoTime());
}

TEST(TimeStampCalendar, FieldsToSeconds) {
  struct Case {
    int32_t year, month, day, hour, minute, second;
    int64_t since1904;
  };
  const Case cases[] = {
      {1904, 1, 1, 0, 0, 0, 0},
      {1904, 1, 2, 0, 0, 0, kDay},
      {1903, 12, 31, 23, 59, 59, -1},
      {1904, 3, 1, 0, 0, 0, 60 * kDay},  // 1904 is a leap year
      {1970, 1, 1, 0, 0, 0, 2082844800},
      {0, 1, 1, 0, 0, 0, kOrigin},
      {1, 1, 1, 0, 0, 0, kOrigin + 365 * kDay},  // year 0 is common
      {0, 3, 1, 0, 0, 0, kOrigin + 59 * kDay},
      {-1, 1, 1, 0, 0, 0, kOrigin - 365 * kDay},
      {-4, 1, 1, 0, 0, 0, kOrigin - 1461 * kDay},  // -4 leaps
      {-4, 3, 1, 0, 0, 0, kOrigin - 1461 * kDay + 60 * kDay},
      // Out-of-range fields: month counts as 1, day 0 as 1, the time of day
      // is added as it stands.
      {2001, 13, 5, 0, 0, 0, (35430 + 4) * kDay},
      {2001, 0, 5, 0, 0, 0, (35430 + 4) * kDay},
      {2001, -3, 5, 0, 0, 0, (35430 + 4) * kDay},
      {2001, 1, 0, 0, 0, 0, 35430 * kDay},
      {2001, 1, 1, 25, 0, 0, 35430 * kDay + 25 * 3600},
      {2001, 1, 1, 0, 61, 61, 35430 * kDay + 61 * 60 + 61},
      {2001, 1, 1, -1, 0, 0, 35430 * kDay - 3600},
      {2001, 1, 32, 0, 0, 0, (35430 + 31) * kDay},
      // Duration form: year 0 and month 0, the day not decremented.
      {0, 0, 1, 0, 0, 0, kDay + kOrigin},
      {0, 0, 0, 0, 0, 0, kOrigin},
      {0, 0, 2, 3, 4, 5, 2 * kDay + 3 * 3600 + 4 * 60 + 5 + kOrigin},
      {0, 1, 1, 0, 0, 0, kOrigin},  // month 1: a date again
  };
  for (const Case& c : cases) {
    const TimeStamp128 t = Stamp(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(t.seconds, c.since1904) << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour
                                      << ':' << c.minute << ':' << c.second;
    EXPECT_EQ(t.fraction, 0u);
  }
}

TEST(TimeStampCalendar, SecondsToFields) {
  struct Case {
    int64_t since1904;
    Fields fields;
  };
  const Case cases[] = {
      {0, {1904, 1, 1, 0, 0, 0, 0, 0, 0}},
      {-1, {1903, 12, 31, 23, 59, 59, 0, 0, 0}},
      {59 * kDay, {1904, 2, 29, 0, 0, 0, 0, 0, 0}},
      {kOrigin, {0, 1, 1, 0, 0, 0, 0, 0, 0}},
      {kOrigin + 59 * kDay, {0, 3, 1, 0, 0, 0, 0, 0, 0}},
      {kOrigin + 364 * kDay, {0, 12, 31, 0, 0, 0, 0, 0, 0}},
      {kOrigin + 365 * kDay, {1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {kOrigin - 1, {0xFFFF, 12, 31, 23, 59, 59, 0, 0, 0}},  // year -1 wraps
      {kOrigin - 1461 * kDay + 59 * kDay, {0xFFFC, 2, 29, 0, 0, 0, 0, 0, 0}},
      // Around the 400-year cycles: year 400 starts 146096 days after the
      // origin, not 146097.
      {kOrigin + 146096 * kDay - 1, {399, 12, 31, 23, 59, 59, 0, 0, 0}},
      {kOrigin + 146096 * kDay, {400, 1, 1, 0, 0, 0, 0, 0, 0}},
      {kOrigin + 146097 * kDay, {400, 1, 2, 0, 0, 0, 0, 0, 0}},
      {kOrigin + (146096 + 146097) * kDay, {800, 1, 1, 0, 0, 0, 0, 0, 0}},
      {kOrigin - 146097 * kDay, {static_cast<uint16_t>(-400), 1, 1, 0, 0, 0, 0, 0, 0}},
      {kOrigin - 146097 * kDay - 1, {static_cast<uint16_t>(-401), 12, 31, 23, 59, 59, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToFields(TimeStamp128(c.since1904, 0)), c.fields) << c.since1904;
  }
}

TEST(TimeStampCalendar, LeapDayAtNoonRoundTrips) {
  const Fields expected{2000, 2, 29, 12, 0, 0, 0, 0, 0};
  EXPECT_EQ(ToFields(Stamp(2000, 2, 29, 12)), expected);
}

TEST(TimeStampCalendar, TimeOfDayNearTheEndsOfTheRange) {
  // The shift to the calendar origin would overflow: the seconds are then
  // taken as counted from the origin. Every year length is whole days, so
  // the time of day is the count modulo a day either way.
  const int64_t sod = INT64_MAX % kDay;
  const Fields top = ToFields(TimeStamp128(INT64_MAX, 0));
  EXPECT_EQ(top.hour, sod / 3600);
  EXPECT_EQ(top.minute, sod % 3600 / 60);
  EXPECT_EQ(top.second, sod % 60);

  const int64_t fromOrigin = INT64_MIN + TimeStamp128::kSecondsYear0To1904;
  const int64_t low = ((fromOrigin % kDay) + kDay) % kDay;
  const Fields bottom = ToFields(TimeStamp128());
  EXPECT_EQ(bottom.hour, low / 3600);
  EXPECT_EQ(bottom.minute, low % 3600 / 60);
  EXPECT_EQ(bottom.second, low % 60);
}

// Seconds since 1904 of a civil date by the standard library's calendar.
int64_t ChronoSince1904(const std::chrono::year_month_day& ymd) {
  using namespace std::chrono;
  return (sys_days(ymd) - sys_days(year(1904) / 1 / 1)).count() * kDay;
}

TEST(TimeStampCalendar, EveryDayOfYears1To9999AgreesWithChrono) {
  using namespace std::chrono;
  const sys_days first = year(1) / 1 / 1;
  const sys_days last = year(9999) / 12 / 31;
  int checked = 0;
  for (sys_days d = first; d <= last; d += days(1), ++checked) {
    const year_month_day ymd(d);
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
    // Vary the time of day so each field takes all its values.
    const int h = checked % 24, mi = checked % 60, s = (checked * 7) % 60;
    const TimeStamp128 t = Stamp(y, m, dd, h, mi, s);
    const int64_t expected = ChronoSince1904(ymd) + h * 3600 + mi * 60 + s;
    if (t.seconds != expected || t.fraction != 0) {
      FAIL() << y << '-' << m << '-' << dd << ": " << t.seconds << " != " << expected;
    }
    const Fields back = ToFields(t);
    const Fields want{static_cast<uint16_t>(y),
                      static_cast<uint16_t>(m),
                      static_cast<uint16_t>(dd),
                      static_cast<uint16_t>(h),
                      static_cast<uint16_t>(mi),
                      static_cast<uint16_t>(s),
                      0,
                      0,
                      0};
    if (!(back == want)) FAIL() << back << " != " << want;
  }
  EXPECT_EQ(checked, 3652059);
}

TEST(TimeStampCalendar, NegativeYearsAgreeWithChronoShiftedByYearZero) {
  // The standard library makes year 0 a leap year; here it is common. Dates
  // from 0000-03-01 on are the same distance from 1904 in both; everything
  // before lies one day later here.
  using namespace std::chrono;
  const sys_days first = year(-2000) / 1 / 1;
  const sys_days last = year(0) / 12 / 31;
  for (sys_days d = first; d <= last; d += days(1)) {
    const year_month_day ymd(d);
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
    if (y == 0 && m == 2 && dd == 29) continue;  // not a day of this calendar
    const bool beforeMarchOfYear0 = y < 0 || m < 3;
    const int64_t expected = ChronoSince1904(ymd) + (beforeMarchOfYear0 ? kDay : 0);
    const TimeStamp128 t = Stamp(y, m, dd, 23, 59, 59);
    if (t.seconds != expected + 86399) {
      FAIL() << y << '-' << m << '-' << dd << ": " << t.seconds << " != " << expected + 86399;
    }
    const Fields back = ToFields(t);
    const Fields want{static_cast<uint16_t>(y),
                      static_cast<uint16_t>(m),
                      static_cast<uint16_t>(dd),
                      23,
                      59,
                      59,
                      0,
                      0,
                      0};
    if (!(back == want)) FAIL() << back << " != " << want;
  }
}

TEST(TimeStampCalendar, FromFieldsMsTakesTheFractionFromItsParts) {
  TimeStamp128 t;
  t.FromFieldsMs(2004, 2, 29, 23, 59, 58, 500, 250, 125);
  EXPECT_EQ(t.seconds, Stamp(2004, 2, 29, 23, 59, 58).seconds);
  const Fields f = ToFields(t);
  EXPECT_EQ(f, (Fields{2004, 2, 29, 23, 59, 58, 500, 250, 125}));

  // No duration form: year 0 and month 0 is 0000-01-01 plus the day.
  t.FromFieldsMs(0, 0, 2, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(t.seconds, kOrigin + kDay);
  // Fields beyond their ranges add up as they stand.
  t.FromFieldsMs(1904, 1, 1, 0, 0, 0, 1500, 0, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.fraction, uint64_t{1} << 63);  // only the fractional part survives
  t.FromFieldsMs(1904, 1, 1, 0, 0, 0, -250, 0, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.fraction, uint64_t{3} << 62);
}

}  // namespace
}  // namespace DataCache
