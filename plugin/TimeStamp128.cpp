/*
 * Converts between calendar fields, doubles and the 64.64 fixed-point stamp. Calendar conversions
 * count whole seconds from year 0 and shift them by kSecondsYear0To1904, while the fraction
 * travels separately as a double. Conversions to and from double go through a 128-bit integer, so
 * sign, carry and saturation are handled in one place. FieldsToSeconds and ToFields must agree on
 * the calendar, including the common year 0, or a date would not survive the round trip.
 */
#include "plugin/TimeStamp128.h"

#include <bit>
#include <cmath>
#include <limits>

namespace DataCache {

namespace {

__extension__ typedef unsigned __int128 Fixed;  // 64.64 bits, two's complement

constexpr int64_t kSecondsPerDay = 86400;
// 146097 days: one Gregorian cycle of 400 years.
constexpr int64_t kSecondsPer400Years = 12622780800;

// Days before the first of each month, indexed by month - 1: March starts after 59 days in a
// common year and after 60 in a leap year.
constexpr uint16_t kCommonOffsets[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr uint16_t kLeapOffsets[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// Year 0 is a common year in this calendar.
constexpr bool IsLeap(int64_t year) {
  return year != 0 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0);
}

constexpr int64_t YearLength(int64_t year) {
  return (IsLeap(year) ? 366 : 365) * kSecondsPerDay;
}

// The fraction always counts upward from the whole seconds, also below zero: -1.5 s is seconds -2
// with fraction 2^63.
Fixed ToFixed(const TimeStamp128& t) {
  return (static_cast<Fixed>(static_cast<uint64_t>(t.seconds)) << 64) | t.fraction;
}

TimeStamp128 FromFixed(Fixed f) {
  return TimeStamp128(static_cast<int64_t>(static_cast<uint64_t>(f >> 64)),
                      static_cast<uint64_t>(f));
}

constexpr Fixed kFixedMax = (static_cast<Fixed>(INT64_MAX) << 64) | UINT64_MAX;
// As a stamp this is seconds INT64_MIN with fraction 0, the "no time" value, so a double that
// saturates downward reads as no time.
constexpr Fixed kFixedMin = static_cast<Fixed>(1) << 127;

// Takes the double apart into mantissa and exponent and shifts the mantissa into units of 2^-64.
// For 1.5 the mantissa is 1.5 * 2^52 and the exponent -52, so the shift is 12 and the result 1.5 *
// 2^64.
Fixed DoubleToFixed(double d) {
  // 2^63 s is where the 64 integer bits end; -2^63 itself is kFixedMin.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isnan(d) || std::isinf(d) || std::fabs(d) >= kLimit) {
    return std::signbit(d) ? kFixedMin : kFixedMax;
  }
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent;  // |d| = mantissa * 2^exponent
  if (biased == 0) {
    exponent = -1074;  // subnormal: far below 2^-64, truncates to 0 below
  } else {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const int shift = exponent + 64;  // into units of 2^-64
  Fixed magnitude;
  if (shift >= 0) {
    magnitude = static_cast<Fixed>(mantissa) << shift;  // < 2^127 since |d| < 2^63
  } else if (shift > -64) {
    // The bits shifted out are below 2^-64 s. Shifts of 64 or more are undefined for a 64-bit
    // operand, hence the separate branch for them.
    magnitude = mantissa >> -shift;
  } else {
    magnitude = 0;
  }
  // Negating after the shift makes truncation go toward zero for both signs; the unsigned
  // subtraction wraps to the two's complement form.
  return std::signbit(d) ? Fixed{0} - magnitude : magnitude;
}

double FixedToDouble(Fixed f) {
  const bool negative = (f >> 127) != 0;
  const Fixed m = negative ? Fixed{0} - f : f;  // kFixedMin stays 2^127, read unsigned
  // Each 32-bit word converts to a double exactly, so rounding happens only in the sum, which
  // starts with the smallest parts.
  const double w0 = static_cast<double>(static_cast<uint32_t>(m));
  const double w1 = static_cast<double>(static_cast<uint32_t>(m >> 32));
  const double w2 = static_cast<double>(static_cast<uint32_t>(m >> 64));
  const double w3 = static_cast<double>(static_cast<uint32_t>(m >> 96));
  const double sum = w0 * 0x1p-64 + w1 * 0x1p-32 + w2 + w3 * 0x1p32;
  return negative ? -sum : sum;
}

// Seconds from 0000-01-01 00:00:00 to the given calendar fields.
int64_t FieldsToSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                        int64_t second) {
  if (month < 1 || month > 12) month = 1;
  if (day == 0) day = 1;
  const int64_t y = year >= 0 ? year - 1 : year;  // years before this one that can leap
  // Leap days between year 0 and this year. For 1904, y is 1903 and gives 475 - 19 + 4 = 460; with
  // 365 * 1904 that makes 695420 days, matching kSecondsYear0To1904. A negative year counts
  // itself, since its whole length lies before the origin.
  const int64_t leapDays = y / 4 - y / 100 + y / 400;
  const uint16_t* offsets = IsLeap(year) ? kLeapOffsets : kCommonOffsets;
  const int64_t days = (day - 1) + offsets[month - 1] + 365 * year + leapDays;
  // Nothing is limited here, so excess carries over: January 32 becomes February 1, and hour 25 is
  // 01:00 on the next day.
  return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

// Whole seconds from the fields, the fractional part from `fraction`.
TimeStamp128 WithFraction(int64_t wholeSeconds, double fraction) {
  TimeStamp128 t = FromFixed(DoubleToFixed(fraction));
  // Replaces whatever whole seconds the fraction brought along: 1.25 contributes only 0.25.
  t.seconds = wholeSeconds;
  return t;
}

}  // namespace

void TimeStamp128::FromFields(int32_t year, int32_t month, int32_t day, int32_t hour,
                              int32_t minute, int32_t second, double fraction) {
  int64_t since1904;
  if (year == 0 && month == 0) {
    // The day counts in full here, not as day - 1: 2 days and 1 hour are 176400 s, which
    // ToSecondsSinceYear0 gives back.
    since1904 = int64_t{day} * kSecondsPerDay + int64_t{hour} * 3600 + int64_t{minute} * 60 +
                second - kSecondsYear0To1904;
  } else {
    since1904 = FieldsToSeconds(year, month, day, hour, minute, second) - kSecondsYear0To1904;
  }
  *this = WithFraction(since1904, fraction);
}

// Year 0 with month 0 is no special case here: FieldsToSeconds takes it as January of year 0.
void TimeStamp128::FromFieldsMs(int16_t year, int16_t month, int16_t day, int16_t hour,
                                int16_t minute, int16_t second, int16_t millisecond,
                                int16_t microsecond, int16_t nanosecond) {
  const int64_t since1904 =
      FieldsToSeconds(year, month, day, hour, minute, second) - kSecondsYear0To1904;
  const double fraction = ((nanosecond * 0.001 + microsecond) * 0.001 + millisecond) * 0.001;
  *this = WithFraction(since1904, fraction);
}

void TimeStamp128::ToFields(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                            uint16_t& minute, uint16_t& second, uint16_t& millisecond,
                            uint16_t& microsecond, uint16_t& nanosecond) const {
  int64_t total;
  if (__builtin_add_overflow(seconds, kSecondsYear0To1904, &total)) total = seconds;

  // Whole 400-year cycles are taken off first, so the year loops below run for about 400 steps at
  // most, however distant the date.
  const int64_t q = total / kSecondsPer400Years;
  const int64_t r = total % kSecondsPer400Years;
  int64_t y = 400 * q;
  int64_t rem;
  if (total >= 0) {
    // The first cycle is one day short: year 0 is common.
    rem = q != 0 ? r + kSecondsPerDay : total;
    while (rem > 0) {
      const int64_t length = YearLength(y);
      if (rem < length) break;
      rem -= length;
      ++y;
    }
  } else {
    rem = q != 0 ? r : total;
    // Steps back until the remainder is a position within year y: one second before year 0 becomes
    // the last second of December 31 in year -1.
    while (rem < 0) {
      --y;
      rem += YearLength(y);
    }
  }

  const int64_t dayOfYear = rem / kSecondsPerDay;
  const int64_t rest = rem % kSecondsPerDay;
  const uint16_t* offsets = IsLeap(y) ? kLeapOffsets : kCommonOffsets;
  int m = 12;
  while (m > 1 && offsets[m - 1] > dayOfYear) --m;

  year = static_cast<uint16_t>(y);
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(dayOfYear - offsets[m - 1] + 1);
  hour = static_cast<uint16_t>(rest / 3600);
  minute = static_cast<uint16_t>(rest % 3600 / 60);
  second = static_cast<uint16_t>(rest % 60);

  const double f = Fraction();
  int ms = static_cast<int>(f * 1000);
  const double t = (f * 1000 - ms) * 1000;
  int us = static_cast<int>(t);
  // Rounding can give 1000 ns, which must carry upward: 0.0129999999 s splits into 12 ms, 999 us
  // and 1000 ns, and ends as 13 ms exactly.
  int ns = static_cast<int>((t - us) * 1000 + 0.5);
  if (ns >= 1000) {
    ns -= 1000;
    ++us;
  }
  if (us >= 1000) {
    us -= 1000;
    ++ms;
  }
  if (ms >= 1000) ms = us = ns = 999;  // never rounds into the next second
  millisecond = static_cast<uint16_t>(ms);
  microsecond = static_cast<uint16_t>(us);
  nanosecond = static_cast<uint16_t>(ns);
}

double TimeStamp128::Fraction() const {
  const double f = static_cast<double>(static_cast<uint32_t>(fraction)) * 0x1p-64 +
                   static_cast<double>(static_cast<uint32_t>(fraction >> 32)) * 0x1p-32;
  // Fractions within 2^-54 of a whole second round to 1.0 in a double.
  constexpr double kBelowOne = 1.0 - 0x1p-53;
  return f < 1.0 ? f : kBelowOne;
}

void TimeStamp128::SetFraction(double f) {
  // The old fraction is dropped, not added to. With seconds at 10, setting -0.25 gives seconds 9
  // and a fraction of 0.75. The detour through double keeps whole seconds exact up to 2^53.
  const Fixed whole = DoubleToFixed(static_cast<double>(seconds));
  *this = FromFixed(whole + DoubleToFixed(f));
}

void TimeStamp128::FromSecondsSinceYear0(double secondsSinceYear0) {
  *this = FromDouble(secondsSinceYear0 - static_cast<double>(kSecondsYear0To1904));
}

// At dates around 1904 or today the sum lies between 2^35 and 2^36, where doubles are 2^-17 s
// (about 8 microseconds) apart; finer fractions are lost.
double TimeStamp128::ToSecondsSinceYear0() const {
  return ToDouble() + static_cast<double>(kSecondsYear0To1904);
}

TimeStamp128 TimeStamp128::FromDouble(double secondsSince1904) {
  return FromFixed(DoubleToFixed(secondsSince1904));
}

double TimeStamp128::ToDouble() const {
  return FixedToDouble(ToFixed(*this));
}

}  // namespace DataCache
