// CsvChannelsImp::ReadChannelPeriodic: periods of `period` lines whose first
// `samples` lines carry the channel; `skip` values passed over, at most
// `request` read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/textfiles/support/columns_ChannelsFixture.h"
#include "tests/util/textfiles/support/columns_Support.h"

namespace hx::util::file {
namespace {

using testing::ChannelsOverText;
using testing::ExpectFileError;
using testing::NumberLines;

// None of the texts holds this value, so a slot that still has it after a read was never written.
constexpr double kUntouched = -1.0;

struct PeriodicCase {
  const char* name;
  int lines;          // lines of the section (column 1 of line i holds 1000 + i)
  int64_t lineCount;  // given at creation, -1: counted
  uint64_t period, samples, skip, request;
  std::vector<double> values;  // the values read, in order
};

// GoogleTest calls this to describe a failing case; without it the struct would be printed as raw
// bytes.
void PrintTo(const PeriodicCase& c, std::ostream* out) {
  *out << c.name;
}

class ChannelsPeriodic : public ::testing::TestWithParam<PeriodicCase> {};

TEST_P(ChannelsPeriodic, ReadsTheLinesOfEachPeriod) {
  const PeriodicCase& c = GetParam();
  ChannelsOverText reader(NumberLines(c.lines, 2), 0, c.lineCount);
  // Two slots more than requested: the whole array is compared, so a value stored past count or
  // past request shows up as a difference.
  std::vector<double> values(c.request + 2, kUntouched);
  uint64_t count = 999;
  reader.Channels().ReadChannelPeriodic(1, c.period, c.samples, c.skip, c.request, count,
                                        values.data());
  EXPECT_EQ(count, c.values.size());
  std::vector<double> expected = c.values;
  expected.resize(values.size(), kUntouched);
  EXPECT_EQ(values, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelsPeriodic,
    ::testing::Values(
        PeriodicCase{"SkipOne", 8, -1, 4, 2, 1, 10, {1001, 1004, 1005}},
        PeriodicCase{"NoSkip", 8, -1, 4, 2, 0, 10, {1000, 1001, 1004, 1005}},
        PeriodicCase{"RequestLimits", 8, -1, 4, 2, 0, 3, {1000, 1001, 1004}},
        PeriodicCase{"SkipAWholePeriod", 8, -1, 4, 2, 2, 10, {1004, 1005}},
        PeriodicCase{"SkipAll", 8, -1, 4, 2, 4, 10, {}},
        PeriodicCase{"RequestNothing", 8, -1, 4, 2, 0, 0, {}},
        PeriodicCase{"IncompleteLastPeriodIsIgnored",
                     8,
                     -1,
                     3,
                     3,
                     0,
                     100,
                     {1000, 1001, 1002, 1003, 1004, 1005}},
        PeriodicCase{"EveryLine", 8, -1, 1, 1, 5, 2, {1005, 1006}},
        PeriodicCase{"EveryLineToTheEnd", 8, -1, 1, 1, 5, 100, {1005, 1006, 1007}},
        PeriodicCase{"SkipIntoTheSecondPeriod", 8, -1, 4, 3, 4, 10, {1005, 1006}},
        PeriodicCase{"OneSampleAPeriod", 9, -1, 3, 1, 0, 10, {1000, 1003, 1006}},
        PeriodicCase{"NoSamples", 8, -1, 4, 0, 0, 10, {}},
        PeriodicCase{"PeriodLongerThanTheSection", 3, -1, 4, 2, 0, 10, {}},
        PeriodicCase{
            "GivenLineCountBoundsThePeriods", 12, 8, 4, 2, 0, 10, {1000, 1001, 1004, 1005}}),
    [](const ::testing::TestParamInfo<PeriodicCase>& info) {
      return std::string(info.param.name);
    });

struct PeriodicErrorCase {
  const char* name;
  uint64_t period, samples, skip;
  const char16_t* message;
};

void PrintTo(const PeriodicErrorCase& c, std::ostream* out) {
  *out << c.name;
}

class ChannelsPeriodicErrors : public ::testing::TestWithParam<PeriodicErrorCase> {};

TEST_P(ChannelsPeriodicErrors, Throw) {
  const PeriodicErrorCase& c = GetParam();
  ChannelsOverText reader(NumberLines(8, 2));
  double values[4] = {};
  uint64_t count = 999;
  ExpectFileError(
      [&] {
        reader.Channels().ReadChannelPeriodic(1, c.period, c.samples, c.skip, 4, count, values);
      },
      kStatusOutOfRange, c.message);
  // The count went in as 999, so a refused call must clear it before the exception leaves.
  EXPECT_EQ(count, 0u);
}

// Eight lines hold two periods of two samples, which is 4 values, so skip 5 is one too many.
// Samples 0 is refused here because skip is 1; with skip 0 the same call reads nothing and
// succeeds (NoSamples).
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelsPeriodicErrors,
    ::testing::Values(
        PeriodicErrorCase{"PeriodZero", 0, 1, 0, u"0 is not a valid number for maxsamples!"},
        PeriodicErrorCase{"SamplesZeroWithSkip", 4, 0, 1,
                          u"If samples is 0 you cannot skip anything!"},
        PeriodicErrorCase{"SkipBeyondTheValues", 4, 2, 5, u"Not enough values to be skipped!"}),
    [](const ::testing::TestParamInfo<PeriodicErrorCase>& info) {
      return std::string(info.param.name);
    });

TEST(ChannelsPeriodicValues, AbsentValuesKeepTheDestination) {
  ChannelsOverText reader("0\t1\n1\t\n2\n3\t4\n");
  double values[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  uint64_t count = 0;
  reader.Channels().ReadChannelPeriodic(1, 1, 1, 0, 4, count, values);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], kUntouched);
  EXPECT_EQ(values[2], kUntouched);
  EXPECT_EQ(values[3], 4);
}

}  // namespace
}  // namespace hx::util::file
