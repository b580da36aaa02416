// The platform layer's local time, which stamps new headers and segments.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

#include "hx/dsc/osdep/winapi/LocalTime.h"

namespace hx::dsc::osdep::winapi {
namespace {

// Checks the platform layer's local time: conversion in both directions, refused input, a clock
// fixed for a test, and conversions on several threads at once. Expected fields come from the same
// functions and not from written dates, so the tests hold in whatever time zone they run.
struct Fields {
  int year, month, day, hour, minute, second;
  friend bool operator==(const Fields&, const Fields&) = default;
};

// std::tm counts years from 1900 and months from 0, hence the two additions.
Fields FieldsOf(Time64 time) {
  std::tm local{};
  EXPECT_EQ(_localtime64_s(&local, &time), 0);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// The last time lies above 2147483647, so it survives only if all steps keep 64 bits.
TEST(LocalTime, ConvertsBackAndForth) {
  for (Time64 time :
       {Time64{0}, Time64{86399}, Time64{951782400}, Time64{1709647629}, Time64{4102444800}}) {
    std::tm local{};
    ASSERT_EQ(_localtime64_s(&local, &time), 0) << time;
    EXPECT_EQ(_mktime64(&local), time) << time;
  }
}

TEST(LocalTime, RefusesWhatItCannotConvert) {
  std::tm local{};
  // Preset so that the -1 below shows the refused call overwrote the fields.
  local.tm_year = 99;
  const Time64 negative = -1;
  EXPECT_EQ(_localtime64_s(&local, &negative), 22);
  EXPECT_EQ(local.tm_year, -1);
  EXPECT_EQ(local.tm_mday, -1);
  EXPECT_EQ(_localtime64_s(&local, nullptr), 22);
  EXPECT_EQ(_localtime64_s(nullptr, &negative), 22);
  EXPECT_EQ(_mktime64(nullptr), -1);
}

// Fixed clocks nest: when the inner one ends, the outer value 1000 is back, and after that the
// real clock.
TEST(LocalTime, AFixedClockAnswersItsValueUntilItEnds) {
  const Time64 before = _time64(nullptr);
  {
    FixedClock first(1000);
    Time64 out = 0;
    EXPECT_EQ(_time64(&out), 1000);
    EXPECT_EQ(out, 1000);
    {
      FixedClock second(2000);
      EXPECT_EQ(_time64(nullptr), 2000);
    }
    EXPECT_EQ(_time64(nullptr), 1000);
  }
  EXPECT_GE(_time64(nullptr), before);
}

TEST(LocalTime, ThreadsConvertAtOnceWithoutDisturbingEachOther) {
  // With one shared result buffer, threads converting different times at
  // once would read each other's fields.
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<Time64> times;
  std::vector<Fields> expected;
  for (int t = 0; t < kThreads; ++t) {
    // For t = 1 this is 315644461; the steps change day, hour, minute and second, so mixed-up
    // results would show.
    times.push_back(Time64{86400} * 3653 * t + 3600 * 7 * t + 61 * t);
    expected.push_back(FieldsOf(times.back()));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        std::tm local{};
        _localtime64_s(&local, &times[t]);
        const Fields got{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
        // Each thread counts in its own element, so no lock is needed; the counts are read after
        // the joins.
        if (!(got == expected[t])) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
