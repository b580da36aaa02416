// Measurement::ReadInto over the built library: ranges of the worked example
// read into caller memory, in every chunk size, at the edges of a channel.
#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "e2e/support/ClientTest.h"

namespace psm::e2e {
namespace {

class ClientReadInto : public ClientTest {};

TEST_F(ClientReadInto, RangesInEveryChunkSize) {
  const auto file = Client().Open((ExamplesFolder() / "worked-example.psm").string());
  constexpr double kUntouched = std::numeric_limits<double>::max();
  struct Case {
    size_t channel;
    uint64_t first;
    size_t room;  // of the caller's memory
    std::vector<double> expected;
  };
  const Case cases[] = {
      {0, 0, 2, {1.5, 1.75}}, {1, 0, 2, {-2, -2.25}}, {1, 1, 1, {-2.25}},
      {0, 1, 5, {1.75}},      {1, 2, 3, {}},          {0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    for (uint64_t chunk : {0, 1, 2, 1000000}) {
      SCOPED_TRACE(testing::Message() << "channel " << c.channel << " first " << c.first << " room "
                                      << c.room << " chunk " << chunk);
      std::vector<double> out(c.room, kUntouched);
      const size_t n = file->ReadInto(0, c.channel, c.first, out, chunk);
      ASSERT_EQ(c.expected.size(), n);
      EXPECT_EQ(c.expected, std::vector<double>(out.begin(), out.begin() + n));
      for (size_t i = n; i < out.size(); ++i) EXPECT_EQ(kUntouched, out[i]) << "past the values";
    }
  }
  std::vector<double> out(1);
  EXPECT_EQ(14u, ErrorCode([&] { file->ReadInto(0, 0, 3, out, 1); }));
}

}  // namespace
}  // namespace psm::e2e
