/*
 * Describes a channel's X axis and turns positions on it into text. Dates are handled as day
 * numbers and whole seconds since 1970 in integers, with the fraction of a second kept apart, so
 * differences between dates stay precise. An offset in X units has to be multiplied by the seconds
 * per unit before it is added to a start time.
 */
#include "tools/psmtool/TimeAxis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tools/psmtool/NumberText.h"

namespace psmtool {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. 1970-01-01 becomes year 1969, day 306, and the result is 0.
  y -= m <= 2;
  // Rounds down for negative years too: year -1 gives era -1 and year 399 of that era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days before a month counted from March: April is month 1, and (153 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. For the last day of an era, 146096, this is
  // 145999 / 365 = 399; without the correction it would be year 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

// Whole seconds since 1970 of a date's calendar fields (the fraction apart).
int64_t WholeSeconds(const psm::host::DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

std::optional<TimeMode> ParseTimeMode(const std::string& text) {
  if (text == "relative") return TimeMode::kRelative;
  if (text == "absolute") return TimeMode::kAbsolute;
  if (text == "none") return TimeMode::kNone;
  return std::nullopt;
}

bool XAxis::SameAs(const XAxis& o) const {
  // Two invalid dates are equal whatever their other fields hold.
  const auto sameDate = [](const psm::host::DateTime& a, const psm::host::DateTime& b) {
    if (a.valid != b.valid) return false;
    return !a.valid ||
           (a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
            a.minute == b.minute && a.second == b.second && a.fraction == b.fraction);
  };
  return present == o.present && x0 == o.x0 && deltaX == o.deltaX && name == o.name &&
         unit == o.unit && sameDate(start, o.start);
}

XAxis AxisOf(const psm::host::ChannelInfo& channel, const psm::host::DateTime& fileDate) {
  XAxis axis;
  // Channels without a waveform get the default axis, so they all compare equal in SameAs.
  if (!channel.hasWaveform) return axis;
  axis.present = true;
  axis.x0 = channel.x0;
  axis.deltaX = channel.deltaX;
  axis.name = channel.xName.empty() ? "Time" : channel.xName;
  axis.unit = channel.xUnit;
  axis.start = channel.startTime.valid ? channel.startTime : fileDate;
  return axis;
}

std::optional<double> SecondsPerUnit(const std::string& unit) {
  // Matching is case-sensitive. Microseconds may be spelled with the micro sign (U+00B5) or the
  // Greek mu (U+03BC).
  if (unit.empty() || unit == "s" || unit == "sec") return 1.0;
  if (unit == "ms") return 1e-3;
  if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") return 1e-6;
  if (unit == "ns") return 1e-9;
  if (unit == "min") return 60.0;
  if (unit == "h") return 3600.0;
  return std::nullopt;
}

std::string IsoDateTime(const psm::host::DateTime& start, double seconds) {
  if (!start.valid) return {};
  // Milliseconds since 1970; a long double keeps them exact for any date
  // of the years 1 to 9999 and offsets far beyond a measurement's length.
  const long double ms = std::round(
      (static_cast<long double>(WholeSeconds(start)) + start.fraction + seconds) * 1000.0L);
  if (!std::isfinite(static_cast<double>(ms))) return {};
  const auto total = static_cast<int64_t>(ms);
  int64_t days = total / 86400000, rest = total % 86400000;
  // Division truncates towards zero, so times before 1970 need a borrow: -1 ms gives day -1 and
  // 86399999 ms, which is 1969-12-31T23:59:59.999.
  if (rest < 0) rest += 86400000, --days;
  int64_t y, m, d;
  CivilFromDays(days, y, m, d);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(rest / 3600000), static_cast<long long>(rest / 60000 % 60),
                static_cast<long long>(rest / 1000 % 60), static_cast<long long>(rest % 1000));
  return text;
}

double SecondsBetween(const psm::host::DateTime& from, const psm::host::DateTime& to) {
  return static_cast<double>(WholeSeconds(to) - WholeSeconds(from)) + (to.fraction - from.fraction);
}

std::string RelativeText(double x) {
  if (!std::isfinite(x)) return {};
  return General(x, 15);
}

std::string AxisHeading(const XAxis& axis) {
  return axis.unit.empty() ? axis.name : axis.name + " [" + axis.unit + "]";
}

}  // namespace psmtool
