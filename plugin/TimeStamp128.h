// The host's date value: signed 64.64 fixed-point seconds since
// 1904-01-01 00:00:00, with the calendar conversions of the host model. The
// calendar is the proleptic Gregorian one counted from year 0, except that
// year 0 is a common year; it names no time zone.
#pragma once

#include <compare>
#include <cstdint>

#include "DataCache/Values.h"

namespace DataCache {

class TimeStamp128 : public TimeStamp128Da {
 public:
  // Whole seconds of the "no time" value.
  static constexpr int64_t kNoTime = INT64_MIN;
  // Seconds from the calendar origin 0000-01-01 to 1904-01-01 (695420 days).
  static constexpr int64_t kSecondsYear0To1904 = 60084288000;

  // No time.
  constexpr TimeStamp128() : TimeStamp128Da{0, kNoTime} {}
  constexpr TimeStamp128(int64_t wholeSeconds, uint64_t fractionBits)
      : TimeStamp128Da{fractionBits, wholeSeconds} {}
  constexpr TimeStamp128(const TimeStamp128Da& other) : TimeStamp128Da(other) {}

  constexpr bool IsNoTime() const { return seconds == kNoTime && fraction == 0; }

  // Calendar fields to this stamp. A month outside 1..12 counts as 1, a day
  // of 0 as 1; the time of day is not range-checked. Year 0 with month 0 is a
  // duration of `day` days plus the time. Only the fractional part of
  // `fraction` (in seconds) is kept.
  void FromFields(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                  int32_t second, double fraction);
  // As FromFields with the fraction given in milli-, micro- and nanoseconds;
  // no duration form.
  void FromFieldsMs(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                    int16_t second, int16_t millisecond, int16_t microsecond, int16_t nanosecond);
  // This stamp as calendar fields, each delivered as an unsigned 16-bit number
  // (a negative year wraps). The nanoseconds are rounded; a fraction that
  // rounds up to a whole second gives 999/999/999.
  void ToFields(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour, uint16_t& minute,
                uint16_t& second, uint16_t& millisecond, uint16_t& microsecond,
                uint16_t& nanosecond) const;

  // The fraction of a second, always in [0, 1).
  double Fraction() const;
  // Adds `f` seconds to the whole seconds; a value of 1 or more, or a negative
  // one, carries into the seconds.
  void SetFraction(double f);

  void FromSecondsSinceYear0(double secondsSinceYear0);
  double ToSecondsSinceYear0() const;

  // Fixed-point conversions of seconds since 1904. From a double: truncates
  // toward zero below 2^-64 s; infinities, NaN and magnitudes of 2^63 s or
  // more saturate to the most negative or most positive value by sign.
  static TimeStamp128 FromDouble(double secondsSince1904);
  double ToDouble() const;

  // Ordered as the 128-bit signed integers they are.
  friend constexpr bool operator==(const TimeStamp128& a, const TimeStamp128& b) {
    return a.seconds == b.seconds && a.fraction == b.fraction;
  }
  friend constexpr std::strong_ordering operator<=>(const TimeStamp128& a, const TimeStamp128& b) {
    if (auto c = a.seconds <=> b.seconds; c != 0) return c;
    return a.fraction <=> b.fraction;
  }
};

static_assert(sizeof(TimeStamp128) == sizeof(TimeStamp128Da));

// A host's DT_DATE element worked on as a TimeStamp128.
inline TimeStamp128& AsTimeStamp(TimeStamp128Da& stamp) {
  return static_cast<TimeStamp128&>(stamp);
}
inline const TimeStamp128& AsTimeStamp(const TimeStamp128Da& stamp) {
  return static_cast<const TimeStamp128&>(stamp);
}

}  // namespace DataCache
