// Dates and times given on the command line.
#include "tools/psmtool/DateText.h"

#include <gtest/gtest.h>

namespace psmtool {
namespace {

// Two tables drive ParseDateTime, whose result tests false for refused text and otherwise gives
// access to the fields. The first holds accepted forms, the second near misses.
TEST(DateText, ReadsDatesWithOrWithoutTimes) {
  struct Case {
    const char* text;
    int32_t year, month, day, hour, minute, second;
    double fraction;
  };
  // Parts left out read as zero, so a bare date is midnight. In the last row the fraction must
  // remain the largest double below 1, since 1 would be a whole extra second.
  const Case cases[] = {
      {"2024-03-05", 2024, 3, 5, 0, 0, 0, 0},
      {"2024-03-05 14:07", 2024, 3, 5, 14, 7, 0, 0},
      {"2024-03-05T14:07:09", 2024, 3, 5, 14, 7, 9, 0},
      {"2024-03-05 14:07:09.250", 2024, 3, 5, 14, 7, 9, 0.25},
      {"2024-02-29 23:59:59.1", 2024, 2, 29, 23, 59, 59, 0.1},
      {"0001-01-01 00:00:00.0000001", 1, 1, 1, 0, 0, 0, 1e-7},
      {"9999-12-31 23:59:59.99999999999999999", 9999, 12, 31, 23, 59, 59, 0.9999999999999999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = ParseDateTime(c.text);
    // A refused text has to end the test here, before the result is dereferenced.
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->valid);
    EXPECT_EQ(t->year, c.year);
    EXPECT_EQ(t->month, c.month);
    EXPECT_EQ(t->day, c.day);
    EXPECT_EQ(t->hour, c.hour);
    EXPECT_EQ(t->minute, c.minute);
    EXPECT_EQ(t->second, c.second);
    // The comparison is exact, so the fraction must come from its own digits: 59.1 - 59 in doubles
    // is not 0.1.
    EXPECT_EQ(t->fraction, c.fraction);
  }
}

TEST(DateText, RefusesWhatIsNoDateOrTime) {
  // 29 February is refused for 2023 but accepted for 2024 above. Second 60 is refused too, as are
  // an hour without minutes and a point without digits.
  for (const char* text : {"",
                           "2024",
                           "2024-3-5",
                           "2024/03/05",
                           "2023-02-29",
                           "2024-13-01",
                           "2024-00-10",
                           "0000-01-01",
                           "2024-04-31",
                           "2024-03-05 24:00",
                           "2024-03-05 12:60",
                           "2024-03-05 12:00:60",
                           "2024-03-05 12",
                           "2024-03-05 12:00:00.",
                           "2024-03-05 12:00:00.5x",
                           "2024-03-05x",
                           " 2024-03-05",
                           "2024-03-05  12:00",
                           "2024-03-05 12:00:00,5",
                           "-2024-03-05"}) {
    EXPECT_FALSE(ParseDateTime(text)) << text;
  }
}

}  // namespace
}  // namespace psmtool
