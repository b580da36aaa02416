// CsvChannelsImp::GetValueStatus: the statuses of the last typed read are
// handed over once without touching the file; any other request scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/textfiles/support/columns_ChannelsFixture.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file {
namespace {

using testing::ChannelsOverText;
using testing::LineStarts;

// Column 1: a value, an empty field, a line without the column, a value.
const std::string kMixed = "1\t2\n3\t\n5\n7\t8\n";
const std::vector<int32_t> kMixedStatuses{0, -1, 1, 0};

class ChannelsStatus : public ::testing::Test {
 protected:
  ChannelsStatus() : reader_(kMixed) {}

  // Values and readCount are dropped, so a test may ask for more lines than exist. What counts is
  // the state the read leaves behind in the channels object.
  void ReadDoubles(uint64_t startLine, uint64_t count) {
    std::vector<double> values(count);
    uint64_t readCount = 0;
    reader_.Channels().ReadDoubles(1, startLine, count, readCount, values.data());
  }
  std::vector<int32_t> Statuses(ValueType type, uint64_t startLine, uint64_t count) {
    std::vector<int32_t> statuses{42, 42};  // replaced, not appended to
    reader_.Channels().GetValueStatus(1, type, startLine, count, statuses);
    return statuses;
  }
  ChannelsOverText reader_;
};

TEST_F(ChannelsStatus, RightAfterATypedReadWithoutTouchingTheFile) {
  ReadDoubles(0, 4);
  // Resetting after the typed read makes the counters show the status request alone.
  reader_.File().ResetCounters();
  EXPECT_EQ(Statuses(kValueDouble, 0, 4), kMixedStatuses);
  EXPECT_EQ(reader_.File().BytesRead(), 0u);
  EXPECT_TRUE(reader_.File().Seeks().empty());

  // Handed over once: the same question again scans the file.
  EXPECT_EQ(Statuses(kValueDouble, 0, 4), kMixedStatuses);
  EXPECT_FALSE(reader_.File().Seeks().empty());
  EXPECT_GT(reader_.File().BytesRead(), 0u);
}

TEST_F(ChannelsStatus, AnotherKeyScans) {
  struct Key {
    ValueType type;
    uint64_t startLine;
    uint64_t count;
    std::vector<int32_t> statuses;
  };
  const Key keys[] = {
      {kValueFloat, 0, 4, kMixedStatuses},  // other type
      {kValueDouble, 1, 3, {-1, 1, 0}},     // other start line
      {kValueDouble, 0, 3, {0, -1, 1}},     // other count
      {kValueText, 0, 4, {0, 0, 1, 0}},     // an empty field is an empty text
      {kValueTimeStamp, 0, 4, kMixedStatuses},
  };
  for (const Key& key : keys) {
    // Every key starts from the same full read, so the scan made for the key before it cannot
    // influence the result. Start 1 with count 3 lies wholly inside the lines just read and still
    // scans: a partial overlap is not served from the cache.
    ReadDoubles(0, 4);
    reader_.File().ResetCounters();
    EXPECT_EQ(Statuses(key.type, key.startLine, key.count), key.statuses)
        << "type " << key.type << " start " << key.startLine << " count " << key.count;
    EXPECT_FALSE(reader_.File().Seeks().empty());
  }
}

TEST_F(ChannelsStatus, OtherColumnScans) {
  ReadDoubles(0, 4);
  reader_.File().ResetCounters();
  std::vector<int32_t> statuses;
  reader_.Channels().GetValueStatus(0, kValueDouble, 0, 4, statuses);
  // All four lines have a number in column 0, whereas the statuses stored for column 1 would have
  // shown -1 and 1 in the middle.
  EXPECT_EQ(statuses, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_FALSE(reader_.File().Seeks().empty());
}

TEST_F(ChannelsStatus, TypedReadPastTheEndIsCachedWithWhatItVisited) {
  ReadDoubles(2, 10);
  reader_.File().ResetCounters();
  EXPECT_EQ(Statuses(kValueDouble, 2, 10), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(reader_.File().BytesRead(), 0u);
}

TEST_F(ChannelsStatus, ScanUpdatesTheResumePositionB) {
  EXPECT_EQ(Statuses(kValueDouble, 1, 2), (std::vector<int32_t>{-1, 1}));  // A = 1, B = 3
  reader_.File().ResetCounters();
  ReadDoubles(3, 1);
  EXPECT_EQ(reader_.File().Seeks(), std::vector<uint64_t>{LineStarts(kMixed)[3]});
}

TEST_F(ChannelsStatus, ResetDropsTheCache) {
  ReadDoubles(0, 4);
  reader_.Channels().ResetChannels(0, 4);
  reader_.File().ResetCounters();
  EXPECT_EQ(Statuses(kValueDouble, 0, 4), kMixedStatuses);
  // The statuses are the same from cache or file, so only the seek proves that the file was
  // scanned.
  EXPECT_FALSE(reader_.File().Seeks().empty());
}

TEST_F(ChannelsStatus, FailedReadDropsTheCache) {
  ReadDoubles(0, 4);
  EXPECT_THROW(ReadDoubles(9, 4), Exception);
  reader_.File().ResetCounters();
  EXPECT_EQ(Statuses(kValueDouble, 0, 4), kMixedStatuses);
  EXPECT_FALSE(reader_.File().Seeks().empty());
}

TEST_F(ChannelsStatus, EmptyReadHasNoStatuses) {
  ReadDoubles(1, 0);
  EXPECT_EQ(Statuses(kValueDouble, 1, 0), std::vector<int32_t>{});
}

TEST_F(ChannelsStatus, StartLineBeyondTheSectionThrows) {
  std::vector<int32_t> statuses;
  // Lines are numbered 0 to 3, so 4 is the first start line that is refused.
  EXPECT_THROW(reader_.Channels().GetValueStatus(1, kValueDouble, 4, 1, statuses), Exception);
}

}  // namespace
}  // namespace hx::util::file
