// Local time: the clock and the conversion of its seconds into the local
// calendar, as the runtime's _time64, _localtime64_s and _mktime64 give them.
// The conversions keep no shared buffer, so two drivers on two threads may
// ask at once; they follow the system's time zone and never the process
// locale.
#pragma once

#include <cstdint>
#include <ctime>

namespace hx::dsc::osdep::winapi {

// Seconds since 1970-01-01 00:00:00 UTC.
using Time64 = int64_t;

// The current time, also stored into out when it is not null. A FixedClock
// in force answers its fixed value instead.
Time64 _time64(Time64* out);

// The local calendar fields of time (tm_year counts from 1900, tm_mon from
// 0). Returns 0, or 22 (EINVAL) for a null argument or a time the calendar
// cannot hold; out (when not null) then has every field -1.
int _localtime64_s(std::tm* out, const Time64* time);

// The time of the local calendar fields; the fields are normalised (and
// tm_wday, tm_yday, tm_isdst set) as the runtime does. -1 when the fields
// name no representable time or local is null.
Time64 _mktime64(std::tm* local);

// Makes _time64 answer a fixed value for its lifetime, so that tests can
// know "now". Guards nest; the previous clock comes back when one ends.
// Meant for single-threaded test set-up.
class FixedClock {
 public:
  explicit FixedClock(Time64 now);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

 private:
  bool previousFixed_;
  Time64 previousNow_;
};

}  // namespace hx::dsc::osdep::winapi
