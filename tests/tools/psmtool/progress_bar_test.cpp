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

}  // namespace
}  // namespace psmtool
