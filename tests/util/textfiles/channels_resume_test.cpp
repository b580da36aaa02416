// CsvChannelsImp reading a channel in chunks: a chunk that starts where the
// previous one stopped resumes at B, one that starts where it started resumes
// at A, anything else counts lines from the section start. The file counts
// the seeks and the bytes read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/textfiles/support/columns_ChannelsFixture.h"

namespace hx::util::file {
namespace {

using testing::ChannelsOverText;
using testing::LineStarts;
using testing::NumberLines;

class ChannelsResume : public ::testing::Test {
 protected:
  ChannelsResume() : text_(NumberLines(10, 3)), starts_(LineStarts(text_)), reader_(text_) {}

  // Column 1 of `count` lines from startLine, after the file's counters were
  // reset.
  std::vector<double> Read(uint64_t startLine, uint64_t count) {
    reader_.File().ResetCounters();
    std::vector<double> values(count, -1);
    uint64_t readCount = 0;
    reader_.Channels().ReadDoubles(1, startLine, count, readCount, values.data());
    EXPECT_EQ(readCount, count);
    return values;
  }
  static std::vector<double> Expected(uint64_t startLine, uint64_t count) {
    std::vector<double> values;
    for (uint64_t i = startLine; i < startLine + count; ++i) values.push_back(1000.0 + i);
    return values;
  }
  const std::vector<uint64_t>& Seeks() { return reader_.File().Seeks(); }

  std::string text_;
  std::vector<uint64_t> starts_;
  ChannelsOverText reader_;
};

TEST_F(ChannelsResume, SecondChunkResumesWhereTheFirstStopped) {
  EXPECT_EQ(Read(0, 2), Expected(0, 2));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{0});

  EXPECT_EQ(Read(2, 1), Expected(2, 1));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{starts_[2]}) << "no seek to the section start";
  EXPECT_GE(reader_.File().LowestByteRead(), starts_[2]) << "no byte before the chunk's line";
}

TEST_F(ChannelsResume, ConsecutiveChunksNeverRescan) {
  for (uint64_t line = 0; line < 10; line += 2) {
    EXPECT_EQ(Read(line, 2), Expected(line, 2));
    ASSERT_EQ(Seeks().size(), 1u);
    EXPECT_EQ(Seeks()[0], starts_[line]);
    EXPECT_GE(reader_.File().LowestByteRead(), starts_[line]);
  }
}

TEST_F(ChannelsResume, SameStartLineResumesAtA) {
  EXPECT_EQ(Read(3, 2), Expected(3, 2));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{0}) << "line 3 first found from the start";
  EXPECT_EQ(Read(3, 4), Expected(3, 4));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{starts_[3]});
  EXPECT_GE(reader_.File().LowestByteRead(), starts_[3]);
}

TEST_F(ChannelsResume, OtherLinesAreFoundFromTheSectionStart) {
  EXPECT_EQ(Read(2, 2), Expected(2, 2));  // A = 2, B = 4
  EXPECT_EQ(Read(6, 1), Expected(6, 1));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{0});
  EXPECT_EQ(reader_.File().LowestByteRead(), 0u);
}

TEST_F(ChannelsResume, LineZeroAlwaysStartsAtTheSectionStart) {
  EXPECT_EQ(Read(0, 0), Expected(0, 0));  // A = B = 0
  EXPECT_EQ(Read(0, 3), Expected(0, 3));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{0});
}

TEST_F(ChannelsResume, EmptyChunkResumesAtItsStart) {
  EXPECT_EQ(Read(4, 0), Expected(4, 0));
  EXPECT_EQ(Read(4, 2), Expected(4, 2));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{starts_[4]});
}

TEST_F(ChannelsResume, ReadPastTheEndKeepsTheLastCompleteB) {
  EXPECT_EQ(Read(0, 4), Expected(0, 4));  // B = 4
  reader_.File().ResetCounters();
  std::vector<double> values(20, -1);
  uint64_t readCount = 0;
  reader_.Channels().ReadDoubles(1, 6, 20, readCount, values.data());  // stops at the end
  EXPECT_EQ(readCount, 4u);
  EXPECT_EQ(Read(4, 2), Expected(4, 2));
  EXPECT_EQ(Seeks(), std::vector<uint64_t>{starts_[4]}) << "B still names line 4";
}

TEST(ChannelsResumeBytes, ChunksOfALongSectionReadTheFileAboutOnce) {
  const std::string text = NumberLines(5000, 4);
  const std::vector<uint64_t> starts = LineStarts(text);
  ChannelsOverText reader(text);
  std::vector<double> values(250);
  uint64_t total = 0;
  for (uint64_t line = 0; line < 5000; line += 250) {
    reader.File().ResetCounters();
    uint64_t readCount = 0;
    reader.Channels().ReadDoubles(2, line, 250, readCount, values.data());
    ASSERT_EQ(readCount, 250u);
    EXPECT_EQ(values.front(), 2000.0 + line);
    EXPECT_EQ(values.back(), 2000.0 + line + 249);
    EXPECT_GE(reader.File().LowestByteRead(), starts[line]);
    total += reader.File().BytesRead();
  }
  // A chunk of about 6 KB costs the cache's first two refills (1024 and
  // 10240 bytes) after its seek; rescanning from the start would cost
  // megabytes.
  EXPECT_LT(total, text.size() + 20 * (1024 + 10240));
}

}  // namespace
}  // namespace hx::util::file
