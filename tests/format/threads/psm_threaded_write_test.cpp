// Writing a segment whose data lines are formatted on several threads gives
// the bytes of one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "format/IChannelGroup.h"
#include "format/IDataChannel.h"
#include "format/psmFile.h"
#include "tests/format/support/PsmFixture.h"

namespace hx::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ThreadedWrite : public PsmTest {
 protected:
  static void AddChannel(IChannelGroup& group, const std::string& name,
                         const std::vector<double>& values, uint32_t samples,
                         const std::string& unit) {
    uint32_t index = 0;
    IDataChannel* channel = group.CreateChannel(index);
    channel->SetName(W(name));
    channel->SetUnit(W(unit));
    channel->SetXUnit(W("s"));
    channel->SetDate(Stamp(2024, 3, 5, 1, 2, 3));
    // Zero means that SetSamples is not called and the channel keeps its own setting.
    if (samples != 0) channel->SetSamples(samples);
    channel->WriteValues(0, static_cast<uint32_t>(values.size()), values.data());
  }
};

TEST_F(ThreadedWrite, ManyLinesFormattedOnSeveralThreadsAreTheBytesOfOneThread) {
  // Enough lines for several ranges of formatted text, in every X mode and
  // with blocks of lines of different channels' samples.
  std::vector<double> a(90001), b(60007);
  // The values run from -7 in steps of 0.1. This column is 29994 values longer than b, so the two
  // channels end at different places.
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(i) * 0.1 - 7;
  // Indices 0, 11, 22 and so on hold NaN, the others fractions such as 0.5 at index 1, which mixes
  // short and long number texts.
  for (size_t i = 0; i < b.size(); ++i) b[i] = i % 11 == 0 ? kNaN : 1.0 / (1.0 + i);
  for (const uint32_t mode : {0u, 1u, 2u}) {
    for (const bool multiHeadings : {true, false}) {
      std::string bytes[2];
      for (const unsigned threads : {1u, 4u}) {
        psmFile file;
        file.SetDecodeThreads(threads);
        const std::string name = "threads" + std::to_string(threads) + ".psm";
        file.Create(WidePath(name), util::file::CharSet{u'\t'}, multiHeadings, mode);
        // Fixed stamps here and in AddChannel keep the clock from making the two outputs differ.
        file.GetHeader()->SetDateTime(Stamp(2024, 3, 5, 1, 2, 3));
        uint32_t index = 0;
        IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
        group->SetName(W("G"));
        // Without multi headings the sample counts differ and divide neither length: 90001 = 7 *
        // 12857 + 2 and 60007 = 5 * 12001 + 2, so both columns end in a partly filled block.
        AddChannel(*group, "A", a, multiHeadings ? 0u : 7u, "V");
        AddChannel(*group, "B", b, multiHeadings ? 0u : 5u, "");
        file.GetHeader()->Save();
        bytes[threads == 1 ? 0 : 1] = ReadBytes(Path(name));
      }
      // Rules out a match between two empty or tiny files.
      ASSERT_GT(bytes[0].size(), 1000000u) << mode;
      // Compared inside EXPECT_TRUE so that a mismatch does not print both texts, each over a
      // million bytes.
      EXPECT_TRUE(bytes[0] == bytes[1]) << "mode " << mode << ", multi headings " << multiHeadings;
    }
  }
}

}  // namespace
}  // namespace hx::test
