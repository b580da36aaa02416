// Hour fields that add up past the 32-bit range, found by fuzzing: undefined
// behaviour before (the sanitizer build stops on it), a wrap-around now.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "hx/dsc/StringBase.h"
#include "util/conv/ITimeFormat.h"

namespace hx::util::conv {
namespace {

struct Released {
  void operator()(ITimeFormat* format) const { format->Release(); }
};

TEST(TimeLimits, HourFieldsWrapInsteadOfOverflowing) {
  std::unique_ptr<ITimeFormat, Released> format(CreateTimeFormat(dsc::WString(u"hh:hh PP")));
  TimeStamp time;
  format->Parse(time, dsc::WString(u"2147483647:111111111 PM"));
  EXPECT_EQ(time.hour, static_cast<int32_t>(2147483647u + 111111111u + 12u));
}

}  // namespace
}  // namespace hx::util::conv
