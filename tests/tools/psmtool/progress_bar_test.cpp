// The progress bar: silent unless enabled, redrawn only when it changes,
// its line cleared at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tools/psmtool/ProgressBar.h"

namespace psmtool {
namespace {

TEST(ProgressBar, WantedOnlyOnATerminalForLongOperations) {
  EXPECT_FALSE(ProgressBar::Wanted(ProgressBar::kThreshold + 1, false));
  EXPECT_FALSE(ProgressBar::Wanted(ProgressBar::kThreshold, true));
  EXPECT_TRUE(ProgressBar::Wanted(ProgressBar::kThreshold + 1, true));
}

TEST(ProgressBar, DisabledWritesNothing) {
  std::ostringstream out;
  {
    ProgressBar bar(out, "reading", 100, false);
    bar.Advance(50);
    bar.Advance(50);
  }
  EXPECT_EQ(out.str(), "");
}

TEST(ProgressBar, DrawsInPlaceAndClearsAtTheEnd) {
  std::ostringstream out;
  {
    ProgressBar bar(out, "reading", 1000, true);
    bar.Advance(500);
    EXPECT_EQ(out.str().substr(out.str().rfind('\r')),
              "\rreading [###############               ] 50.0%");
    bar.Advance(500);
    bar.Advance(7);  // past the total: stays at 100%
  }
  const std::string text = out.str();
  EXPECT_NE(text.find("[##############################] 100.0%"), std::string::npos);
  // The line ends blanked out and the cursor back at its start.
  const size_t last = text.rfind("100.0%");
  const std::string tail = text.substr(last + 6);
  EXPECT_EQ(tail.front(), '\r');
  EXPECT_EQ(tail.back(), '\r');
  EXPECT_TRUE(std::all_of(tail.begin() + 1, tail.end() - 1, [](char c) { return c == ' '; }));
  EXPECT_EQ(tail.size(), std::string("reading [] 100.0%").size() + 30 + 2);
}

TEST(ProgressBar, RedrawsOnlyWhenTheShownValueChanges) {
  std::ostringstream out;
  ProgressBar bar(out, "x", 10'000'000, true);
  for (int i = 0; i < 10'000; ++i) bar.Advance(1000);
  bar.Finish();
  bar.Advance(5);  // after Finish: nothing more
  const std::string text = out.str();
  const auto draws = std::count(text.begin(), text.end(), '%');
  EXPECT_EQ(draws, 1001);  // 0.0% to 100.0% in tenths
}

// Once a moment has passed: the rate and the time left, from the clock.
TEST(ProgressBar, ShowsTheRateAndTheTimeLeft) {
  const struct {
    const char* unit;
    uint64_t total, done;
    double seconds;
    const char* shown;
  } cases[] = {
      {"values", 100'000'000, 25'000'000, 2, "25.0%  12.5 M values/s, 6 s left"},
      {"bytes", 1'000'000'000, 500'000'000, 10, "50.0%  50.0 MB/s, 10 s left"},
      {"values", 1'000'000, 1'000, 1, "0.1%  1 k values/s, 16 min 39 s left"},
      {"values", 1000, 1000, 1, "100.0%  1 k values/s"},
      {"values", 1000, 500, 0.2, "50.0%"},  // too soon for a rate
  };
  for (const auto& c : cases) {
    double now = 0;
    std::ostringstream out;
    ProgressBar bar(out, "reading f.psm", c.total, true, c.unit, [&] { return now; });
    now = c.seconds;
    bar.Advance(c.done);
    const std::string text = out.str();
    const std::string last = text.substr(text.rfind('\r'));
    EXPECT_EQ(last.substr(last.find("] ") + 2), c.shown) << c.shown;
    EXPECT_EQ(last.rfind("\rreading f.psm [", 0), 0u);
  }
}

}  // namespace
}  // namespace psmtool
