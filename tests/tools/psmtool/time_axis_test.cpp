// Times of the X axis: absolute times across days, months and leap years,
// seconds between dates, the units of time, and relative texts without the
// rounding noise of X0 + k x Delta_X.
#include <gtest/gtest.h>

#include "tools/psmtool/TimeAxis.h"

namespace psmtool {
namespace {

psm::host::DateTime At(int y, int mo, int d, int h, int mi, int s, double f = 0) {
  psm::host::DateTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.fraction = f;
  t.valid = true;
  return t;
}

TEST(TimeAxis, AbsoluteTimes) {
  const struct {
    psm::host::DateTime start;
    double seconds;
    const char* iso;
  } cases[] = {
      {At(2024, 3, 5, 14, 7, 9, 0.25), 0, "2024-03-05T14:07:09.250"},
      {At(2024, 3, 5, 14, 7, 9, 0.25), 0.5, "2024-03-05T14:07:09.750"},
      {At(2024, 2, 28, 23, 59, 59, 0.5), 0.5, "2024-02-29T00:00:00.000"},  // a leap day
      {At(2023, 2, 28, 23, 59, 59, 0.5), 0.5, "2023-03-01T00:00:00.000"},  // none
      {At(1999, 12, 31, 23, 59, 59), 1.0004, "2000-01-01T00:00:00.000"},   // to the millisecond
      {At(2024, 1, 1, 0, 0, 0), -0.001, "2023-12-31T23:59:59.999"},
      {At(2024, 1, 1, 0, 0, 0), 86400.0 * 366, "2025-01-01T00:00:00.000"},
      {At(1, 1, 1, 0, 0, 0), 0, "0001-01-01T00:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoDateTime(c.start, c.seconds), c.iso) << c.iso;
  EXPECT_EQ(IsoDateTime({}, 0), "");
  EXPECT_DOUBLE_EQ(SecondsBetween(At(2024, 2, 28, 12, 0, 0), At(2024, 3, 1, 12, 0, 1, 0.5)),
                   2 * 86400 + 1.5);
}

TEST(TimeAxis, UnitsOfTime) {
  const struct {
    const char* unit;
    std::optional<double> seconds;
  } cases[] = {{"", 1.0},   {"s", 1.0},  {"ms", 1e-3},        {"us", 1e-6},
               {"min", 60}, {"h", 3600}, {"m", std::nullopt}, {"Hz", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(SecondsPerUnit(c.unit), c.seconds) << c.unit;
}

TEST(TimeAxis, RelativeTextsHideTheRounding) {
  XAxis a;
  a.x0 = 0;
  a.deltaX = 0.001;
  EXPECT_EQ(RelativeText(a.At(3)), "0.003");
  a.x0 = 10;
  a.deltaX = 0.1;
  EXPECT_EQ(RelativeText(a.At(7)), "10.7");
  EXPECT_EQ(RelativeText(-2.5e-7), "-2.5e-07");
  a.name = "Time";
  a.unit = "s";
  EXPECT_EQ(AxisHeading(a), "Time [s]");
  a.unit = "";
  EXPECT_EQ(AxisHeading(a), "Time");
}

}  // namespace
}  // namespace psmtool
