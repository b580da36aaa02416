#pragma once

#include <cstdint>

namespace hx::util::conv {

// A broken-down date and time as the text layer and the file model keep it: no epoch, no time
// zone. fraction is the part of the second below one (0 <= fraction < 1).
struct TimeStamp {
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
  int32_t day = 0;
  int32_t hour = 0;  // 0 to 23
  int32_t minute = 0;
  int32_t second = 0;
  double fraction = 0.0;

  friend bool operator==(const TimeStamp&, const TimeStamp&) = default;
};

static_assert(sizeof(TimeStamp) == 32);

}  // namespace hx::util::conv
