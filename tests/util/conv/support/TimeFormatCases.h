/*
 * Supplies rows that pair a pattern with a time stamp and its text, short ways to build such
 * stamps, and an owning pointer that gives a format back through Release instead of delete.
 */
#pragma once

// Table rows shared by the tests of both time formats.

#include <memory>
#include <string>

#include "hx/dsc/StringBase.h"
#include "util/conv/ITimeFormat.h"
#include "util/conv/TimeStamp.h"

namespace conv_test {

struct TimeFormatReleaser {
  void operator()(hx::util::conv::ITimeFormat* format) const { format->Release(); }
};
using TimeFormatPtr = std::unique_ptr<hx::util::conv::ITimeFormat, TimeFormatReleaser>;

inline hx::util::conv::TimeStamp Time(int year, int month, int day, int hour = 0, int minute = 0,
                                      int second = 0, double fraction = 0.0) {
  return {year, month, day, hour, minute, second, fraction};
}

// Leaves year, month and day at 0.
inline hx::util::conv::TimeStamp ClockTime(int hour, int minute, int second = 0,
                                           double fraction = 0.0) {
  return {0, 0, 0, hour, minute, second, fraction};
}

struct FormatCase {
  // Rows hold bare pointers, so the strings must outlive them, as literals do.
  const char16_t* pattern;
  hx::util::conv::TimeStamp time;
  const char16_t* expected;
};

struct ParseCase {
  const char16_t* pattern;
  const char16_t* text;
  hx::util::conv::TimeStamp expected;
};

}  // namespace conv_test
