// The X axis of a channel as a time column: X0 + k x Delta_X in the X unit
// (relative), or the start time plus that offset as an ISO 8601 date and
// time with milliseconds (absolute).
#pragma once

#include <optional>
#include <string>

#include "host/Client.h"

namespace psmtool {

enum class TimeMode { kRelative, kAbsolute, kNone };

// "relative", "absolute", "none"; none for any other text.
std::optional<TimeMode> ParseTimeMode(const std::string& text);

struct XAxis {
  bool present = false;  // false: a channel without waveform (an X channel shown as one)
  double x0 = 0;
  double deltaX = 1;
  std::string name;
  std::string unit;
  psm::host::DateTime start;  // invalid: none known

  double At(double k) const { return x0 + k * deltaX; }
  // Same X0, Delta_X, X name, X unit and start time.
  bool SameAs(const XAxis& other) const;
};

// The axis of a channel; its start time, or the file's date when it has none.
XAxis AxisOf(const psm::host::ChannelInfo& channel, const psm::host::DateTime& fileDate);

// Seconds in one X unit for the units of time ("s", "ms", "us", "min", "h",
// empty for seconds); none for any other unit.
std::optional<double> SecondsPerUnit(const std::string& unit);

// "YYYY-MM-DDThh:mm:ss.fff" of `start` plus `seconds` (rounded to the
// millisecond); empty for an invalid start.
std::string IsoDateTime(const psm::host::DateTime& start, double seconds = 0);

// Seconds from `from` to `to` (both valid).
double SecondsBetween(const psm::host::DateTime& from, const psm::host::DateTime& to);

// An X value as a time cell: at most fifteen significant digits, which
// hides the rounding of X0 + k x Delta_X ("0.003", not
// "0.0030000000000000001").
std::string RelativeText(double x);

// The heading of a time column: "NAME [UNIT]", "NAME" without a unit.
std::string AxisHeading(const XAxis& axis);

}  // namespace psmtool
