/*
 * Converts the system clock's time to local calendar fields; a failed conversion yields a
 * default-constructed stamp, not an error.
 */
#include "format/psmLocalNow.h"

#include <ctime>

#include "hx/dsc/osdep/winapi/LocalTime.h"

namespace hx {

util::conv::TimeStamp psmLocalNow() {
  namespace winapi = dsc::osdep::winapi;
  const winapi::Time64 now = winapi::_time64(nullptr);
  std::tm fields{};
  util::conv::TimeStamp stamp;
  if (winapi::_localtime64_s(&fields, &now) != 0) return stamp;
  // tm counts years from 1900 and months from 0.
  stamp.year = fields.tm_year + 1900;
  stamp.month = fields.tm_mon + 1;
  stamp.day = fields.tm_mday;
  stamp.hour = fields.tm_hour;
  stamp.minute = fields.tm_min;
  stamp.second = fields.tm_sec;
  stamp.fraction = 0.0;
  return stamp;
}

}  // namespace hx
