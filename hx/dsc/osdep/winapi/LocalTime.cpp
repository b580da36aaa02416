/*
 * Reads the clock and converts between seconds and local calendar fields, using localtime_r and
 * mktime for the calendar work. The clock consults two process-wide atomics that FixedClock sets
 * and later restores, so a fixed time is seen by all threads. The conversions ignore those atomics
 * and only make sure that the time zone has been read once before they start.
 */
#include "hx/dsc/osdep/winapi/LocalTime.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace hx::dsc::osdep::winapi {

namespace {

std::atomic<bool> clockFixed{false};
std::atomic<Time64> fixedNow{0};

// localtime_r need not read the time zone itself; read it once for all.
void EnsureTimeZone() {
  static std::once_flag once;
  std::call_once(once, [] { tzset(); });
}

void MarkInvalid(std::tm& fields) {
  fields.tm_sec = fields.tm_min = fields.tm_hour = -1;
  fields.tm_mday = fields.tm_mon = fields.tm_year = -1;
  fields.tm_wday = fields.tm_yday = fields.tm_isdst = -1;
}

}  // namespace

Time64 _time64(Time64* out) {
  const Time64 now = clockFixed.load() ? fixedNow.load() : static_cast<Time64>(::time(nullptr));
  if (out != nullptr) *out = now;
  return now;
}

int _localtime64_s(std::tm* out, const Time64* time) {
  if (out == nullptr) return EINVAL;
  // Times before 1970 are refused here although localtime_r would take them: -1 gives EINVAL and
  // fields of -1.
  if (time == nullptr || *time < 0) {
    MarkInvalid(*out);
    return EINVAL;
  }
  EnsureTimeZone();
  const time_t seconds = static_cast<time_t>(*time);
  if (::localtime_r(&seconds, out) == nullptr) {
    MarkInvalid(*out);
    return EINVAL;
  }
  return 0;
}

Time64 _mktime64(std::tm* local) {
  if (local == nullptr) return -1;
  EnsureTimeZone();
  const time_t seconds = ::mktime(local);
  return static_cast<Time64>(seconds);
}

FixedClock::FixedClock(Time64 now)
    : previousFixed_(clockFixed.load()), previousNow_(fixedNow.load()) {
  // The value goes in before the flag, so a reader that sees the flag raised here finds the new
  // time already in place.
  fixedNow.store(now);
  clockFixed.store(true);
}

FixedClock::~FixedClock() {
  fixedNow.store(previousNow_);
  clockFixed.store(previousFixed_);
}

}  // namespace hx::dsc::osdep::winapi
