// Channels and their data blocks: where values go, where they are read from,
// which properties can change.
#include <gtest/gtest.h>

#include <ctime>
#include <numeric>

#include "format/IChannelGroup.h"
#include "format/psmChannel.h"
#include "format/psmChannelDataBlock.h"
#include "format/psmChannelGroup.h"
#include "format/psmChannelMemoryBlock.h"
#include "format/psmFile.h"
#include "format/psmGlobalHeader.h"
#include "format/psmLogicalChannelGroup.h"
#include "hx/dsc/osdep/winapi/LocalTime.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace hx::test {
namespace {

// Whole numbers of this size are exact in a double, so tests can compare them for equality.
// Counting(3, 100) gives 100, 101, 102, which lets written values be told from those a file
// already holds.
std::vector<double> Counting(size_t count, double first = 0) {
  std::vector<double> values(count);
  std::iota(values.begin(), values.end(), first);
  return values;
}

// A file of one channel A with `samples` samples and `lines` data lines
// holding 0, 1, 2 ...
std::string OneChannelFile(const std::string& multiHeadings, int samples, int lines) {
  // `samples` is what the header announces and `lines` what the file really holds. They may
  // differ: 100 and 95 make a channel with room for five more values.
  std::string text = HeaderWith(StandardSettings("One", multiHeadings)) +
                     "\nChannels\t1\nSamples\t" + std::to_string(samples) +
                     "\nDate\t2024/03/05\nTime\t1:0:0\nY_Unit_Label\tV\nX_Dimension\tTime\n"
                     "X0\t0\nDelta_X\t1\n***End_of_Header***\nX_Value\tA\tComment\n";
  // X0 is 0 and Delta_X is 1, so the X column equals the line's index, as does the value of A. The
  // comment field stays empty.
  for (int i = 0; i < lines; ++i) text += std::to_string(i) + "\t" + std::to_string(i) + "\t\n";
  return Crlf(text);
}

// The file is a member because the channel that OpenChannel returns belongs to it. A local psmFile
// would be gone before the test used the reference.
class Channel : public PsmTest {
 protected:
  IDataChannel& OpenChannel(const std::string& text) {
    const dsc::WString path = Put("file.psm", text);
    // ThrownCode gives 0 when nothing was thrown, so a file that fails to open is reported here
    // with its code.
    EXPECT_EQ(ThrownCode([&] { file_.Open(path, true); }), 0u);
    return *file_.GetHeader()->GetChannelGroup(0)->GetChannel(0);
  }
  psmFile file_;
};

TEST(MemoryBlock, StartsEmptyWithDeltaXOneAndXDimensionTime) {
  psmChannelMemoryBlock block(true);
  dsc::WString text;
  block.GetXDimension(text);
  EXPECT_EQ(Narrow(text), "Time");
  // `text` still holds "Time" from the call before, so this also shows that GetName overwrites the
  // target when the name is empty.
  block.GetName(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(block.GetDeltaX(), 1.0);
  EXPECT_EQ(block.GetX0(), 0.0);
  EXPECT_EQ(block.GetSamples(), 0u);
  EXPECT_EQ(block.GetKind(), 0u);
  EXPECT_EQ(block.GetValueCount(), 0u);
  util::conv::TimeStamp date;
  block.GetDate(date);
  EXPECT_EQ(date, util::conv::TimeStamp{});
}

// A run may start at or before the current end, not after it. With four values held, start 4 would
// append, while start 5 would leave position 4 undefined and gives 14.
TEST(MemoryBlock, WritesAtTheStartAndTheEndButLeaveNoGap) {
  psmChannelMemoryBlock block(false);
  const std::vector<double> values = Counting(4);
  block.WriteValues(0, 2, values.data());
  block.WriteValues(2, 2, values.data() + 2);
  // Puts the value 3 at position 1, which turns 0, 1, 2, 3 into 0, 3, 2, 3 and leaves the count at
  // 4.
  block.WriteValues(1, 1, values.data() + 3);  // overwrites
  EXPECT_EQ(ThrownCode([&] { block.WriteValues(5, 1, values.data()); }), 14u);
  EXPECT_EQ(block.GetValueCount(), 4u);
  std::vector<double> read(4);
  uint32_t count = 0;
  block.ReadValues(0, 4, count, read.data());
  EXPECT_EQ(count, 4u);
  EXPECT_TRUE(SameValues({0, 3, 2, 3}, read));
  // Asks for four values from the last position and gets the one that is there; `count` tells how
  // many were delivered.
  block.ReadValues(3, 4, count, read.data());
  EXPECT_EQ(count, 1u);
  // A memory block refuses a read that starts exactly at its end. A channel accepts the same
  // request and returns nothing, as ReadingStartsAtMostAtTheEnd shows.
  EXPECT_EQ(ThrownCode([&] { block.ReadValues(4, 1, count, read.data()); }), 14u);
  block.ClearValues();
  EXPECT_EQ(block.GetValueCount(), 0u);
}

// Runs long enough to be copied on threads: a first run, a run that grows
// the store, one that overwrites across the old end, and one after a clear,
// on one thread and on several, read back value for value.
TEST(MemoryBlock, LongRunsReadBackOnAnyNumberOfThreads) {
  constexpr uint32_t kLong = 1300000;  // several pieces of a threaded copy, not a multiple
  const std::vector<double> values = Counting(3 * kLong);
  for (unsigned threads : {1u, 3u}) {
    psmChannelMemoryBlock block(true, threads);
    block.WriteValues(0, kLong, values.data());
    block.WriteValues(kLong, kLong, values.data() + kLong);
    // Starts at 650000 and writes 2600000 values, so it ends at 3250000. The first 1950000 of them
    // overwrite and the rest grow the store beyond its old end of 2600000.
    block.WriteValues(kLong / 2, 2 * kLong, values.data() + kLong);
    // What must be left: 0 to 649999 from the first run, then 1300000 to 3899999 from the
    // overlapping one, 3250000 values in all.
    std::vector<double> expected(values.begin(), values.begin() + kLong / 2);
    expected.insert(expected.end(), values.begin() + kLong, values.begin() + 3 * kLong);
    ASSERT_EQ(block.GetValueCount(), expected.size());
    std::vector<double> read(expected.size());
    uint32_t count = 0;
    block.ReadValues(0, static_cast<uint32_t>(read.size()), count, read.data());
    EXPECT_TRUE(SameValues(expected, read)) << threads << " threads";
    // A cleared block must start again from position 0 and show nothing of the earlier runs, so
    // the next run uses other values.
    block.ClearValues();
    block.WriteValues(0, kLong, values.data() + 2 * kLong);
    read.resize(kLong);
    block.ReadValues(0, kLong, count, read.data());
    EXPECT_TRUE(SameValues({values.begin() + 2 * kLong, values.end()}, read));
  }
}

TEST(MemoryBlock, WithoutMultiHeadingsTheFirstWriteFixesTheSamples) {
  const std::vector<double> values = Counting(150);
  // Both blocks receive 100 and then 50 values. With multi headings the sample count follows the
  // values to 150; without them it stays at the 100 of the first write.
  for (bool multiHeadings : {false, true}) {
    psmChannelMemoryBlock block(multiHeadings);
    block.WriteValues(0, 100, values.data());
    block.WriteValues(100, 50, values.data() + 100);
    EXPECT_EQ(block.GetSamples(), multiHeadings ? 150u : 100u);
  }
}

TEST(MemoryBlock, CommentColumnsAreTextsAndOthersDoubles) {
  psmChannelHeader record;
  for (uint32_t kind : {kColumnValues, kColumnXValues, kColumnComment}) {
    record.kind = kind;
    // Built without a segment: the data type follows from the kind in the record alone.
    psmChannelDataBlock block(record, nullptr);
    EXPECT_EQ(block.GetDataType(), kind == kColumnComment ? 8u : 6u) << kind;
  }
  psmChannelMemoryBlock memory(true);
  EXPECT_EQ(memory.GetDataType(), 6u);
}

TEST_F(Channel, AFileBlockForAChannelWithoutDateTakesTheSegmentsCreationTime) {
  const dsc::osdep::winapi::Time64 now = 1700000000;
  // Has to exist before Create, since the header and the segment take their times from the clock
  // when they are made.
  dsc::osdep::winapi::FixedClock clock(now);
  std::tm local{};
  ASSERT_EQ(dsc::osdep::winapi::_localtime64_s(&local, &now), 0);
  // The expected time goes through the same local conversion, so the test holds in any time zone.
  // tm_year counts from 1900 and tm_mon from 0: 123 becomes 2023 and 10 becomes 11.
  const util::conv::TimeStamp expected =
      Stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec);

  psmFile file;
  file.Create(WidePath("new.psm"), util::file::CharSet{u'\t'}, true, 1);
  uint32_t index = 0;
  IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
  // The cast is needed because CreateChannel returns the interface, while the file blocks below
  // are built from the concrete channel's record.
  auto* channel = static_cast<psmChannel*>(group->CreateChannel(index));
  channel->SetName(W("A"));
  auto* segment = static_cast<psmLogicalChannelGroup*>(group)->GetSegment();
  EXPECT_EQ(segment->GetCreationTime(), expected);

  psmChannelDataBlock unset(*channel, kColumnValues, segment);
  util::conv::TimeStamp date;
  unset.GetDate(date);
  EXPECT_EQ(date, expected);

  // A date counts as set only if one of its whole fields is not zero. The half second alone leaves
  // them all at zero, so the creation time is still used.
  channel->SetDate(Stamp(0, 0, 0, 0, 0, 0, 0.5));  // only a fraction: still never set
  psmChannelDataBlock fractionOnly(*channel, kColumnValues, segment);
  fractionOnly.GetDate(date);
  EXPECT_EQ(date, expected);

  // A single second is enough: this stamp is kept as it is and not replaced by the creation time.
  channel->SetDate(Stamp(0, 0, 0, 0, 0, 1));
  psmChannelDataBlock set(*channel, kColumnValues, segment);
  set.GetDate(date);
  EXPECT_EQ(date, Stamp(0, 0, 0, 0, 0, 1));

  // The new header's time is the clock's too.
  util::conv::TimeStamp headerTime;
  file.GetHeader()->GetDateTime(headerTime);
  EXPECT_EQ(headerTime, expected);
}

TEST_F(Channel, FileBlocksOfXAndCommentColumnsTakeTheirProperties) {
  psmFile file;
  file.Create(WidePath("new.psm"), util::file::CharSet{u'\t'}, true, 2);
  uint32_t index = 0;
  IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
  auto* channel = static_cast<psmChannel*>(group->CreateChannel(index));
  channel->SetName(W("A"));
  channel->SetUnit(W("V"));
  channel->SetXUnit(W("ms"));
  // An empty X dimension reads back as "Time" from the X column's block, and its name is "Time"
  // too, not the channel's "A".
  channel->SetXDimension(W(""));
  channel->SetSamples(7);
  auto* segment = static_cast<psmLogicalChannelGroup*>(group)->GetSegment();
  dsc::WString text;

  psmChannelDataBlock x(*channel, kColumnXValues, segment);
  x.GetName(text);
  EXPECT_EQ(Narrow(text), "Time");
  x.GetUnit(text);
  EXPECT_EQ(Narrow(text), "ms");
  x.GetXDimension(text);
  EXPECT_EQ(Narrow(text), "Time");
  EXPECT_EQ(x.GetSamples(), 7u);

  // The comment column does not take the channel's 7 samples but has 1, while the unit "V" is
  // still handed on.
  psmChannelDataBlock comment(*channel, kColumnComment, segment);
  EXPECT_EQ(comment.GetSamples(), 1u);
  comment.GetUnit(text);
  EXPECT_EQ(Narrow(text), "V");
  // The values of a file block are in the file and cannot be dropped, so clearing gives 65,
  // whereas the setters below return quietly.
  EXPECT_EQ(ThrownCode([&] { comment.ClearValues(); }), 65u);

  // Setters of a file block change nothing.
  x.SetName(W("B"));
  x.SetUnit(W("B"));
  x.SetSamples(1);
  x.SetX0(5);
  x.SetDeltaX(5);
  x.SetXDimension(W("B"));
  x.SetXUnit(W("B"));
  x.SetDate(Stamp(1, 1, 1));
  x.GetName(text);
  EXPECT_EQ(Narrow(text), "Time");
  x.GetXUnit(text);
  EXPECT_EQ(Narrow(text), "ms");
  EXPECT_EQ(x.GetSamples(), 7u);
  // X0 and Delta_X were not set on the channel, so these are the defaults, untouched by the two
  // calls with 5.
  EXPECT_EQ(x.GetX0(), 0.0);
  EXPECT_EQ(x.GetDeltaX(), 1.0);
}

TEST_F(Channel, WithoutMultiHeadingsValuesInTheFileStayAndNewOnesFollow) {
  IDataChannel& channel = OpenChannel(OneChannelFile("No", 10, 10));
  ASSERT_EQ(channel.GetValueCount(), 10u);
  const std::vector<double> data = Counting(10, 100);
  // All ten positions are already in the file, so the run is accepted and has no effect.
  channel.WriteValues(0, 10, data.data());
  EXPECT_EQ(channel.GetValueCount(), 10u);
  // Covers positions 5 to 14. The first five values, 100 to 104, fall on values in the file and
  // are dropped; 105 to 109 become positions 10 to 14.
  channel.WriteValues(5, 10, data.data());
  ASSERT_EQ(channel.GetValueCount(), 15u);
  std::vector<double> read(7);
  uint32_t count = 0;
  channel.ReadValues(8, 7, count, read.data());  // across the file and the memory block
  EXPECT_EQ(count, 7u);
  EXPECT_TRUE(SameValues({8, 9, 105, 106, 107, 108, 109}, read));
  EXPECT_EQ(ThrownCode([&] { channel.WriteValues(16, 1, data.data()); }), 14u);
  // Drops only what was written after opening; the ten values in the file remain.
  channel.ClearMemoryValues();
  EXPECT_EQ(channel.GetValueCount(), 10u);
}

TEST_F(Channel, WithMultiHeadingsNothingGoesBeyondTheSamples) {
  // 100 samples, 95 of them in the file.
  IDataChannel& channel = OpenChannel(OneChannelFile("Yes", 100, 95));
  ASSERT_EQ(channel.GetValueCount(), 95u);
  const std::vector<double> data = Counting(10, 100);
  // Position 100 is beyond the announced samples, so the write is ignored. It gives no error 14,
  // although it would also leave a gap after the 95 values.
  channel.WriteValues(100, 1, data.data());
  EXPECT_EQ(channel.GetValueCount(), 95u);
  // Of positions 95 to 104 only those below 100 are kept, so five of the ten values are stored and
  // the rest are dropped without an error.
  channel.WriteValues(95, 10, data.data());
  EXPECT_EQ(channel.GetValueCount(), 100u);
  std::vector<double> tail(5);
  uint32_t count = 0;
  channel.ReadValues(95, 5, count, tail.data());
  EXPECT_TRUE(SameValues({100, 101, 102, 103, 104}, tail));
}

TEST_F(Channel, WithMultiHeadingsFewerSamplesThanValuesAreIgnored) {
  psmFile file;
  file.Create(WidePath("new.psm"), util::file::CharSet{u'\t'}, true, 1);
  uint32_t index = 0;
  IDataChannel* channel = file.GetHeader()->CreateChannelGroup(index)->CreateChannel(index);
  const std::vector<double> data = Counting(5);
  channel->WriteValues(0, 5, data.data());
  // Three samples cannot describe the five values held, so the call is ignored and the count stays
  // 5. A larger number such as 8 is taken.
  channel->SetSamples(3);
  EXPECT_EQ(channel->GetSamples(), 5u);
  channel->SetSamples(8);
  EXPECT_EQ(channel->GetSamples(), 8u);

  psmFile single;
  single.Create(WidePath("single.psm"), util::file::CharSet{u'\t'}, false, 1);
  IDataChannel* other = single.GetHeader()->CreateChannelGroup(index)->CreateChannel(index);
  other->WriteValues(0, 5, data.data());
  // Without multi headings the same call succeeds: the sample count may be lower than the number
  // of values.
  other->SetSamples(3);
  EXPECT_EQ(other->GetSamples(), 3u);
}

// The arrays a test's channels gave back, in order.
std::vector<const double*> g_released;
// The callback given to AdoptValues. It notes the address before freeing the array; the tests
// later compare that address but do not read through it. The array form of delete matches the
// make_unique<double[]> that allocated it.
void Release(double* values) {
  g_released.push_back(values);
  std::default_delete<double[]>()(values);
}

// A channel takes a caller's array as its values only where WriteValues
// would store the run as it is; elsewhere the caller keeps it and copies.
TEST_F(Channel, AChannelAdoptsOnlyARunItWouldStoreWhole) {
  struct Case {
    const char* what;
    bool multiHeadings;
    bool fromFile;        // a channel read from a file with values
    uint32_t heldBefore;  // values written before
    uint32_t samples;     // set before, 0 for none
    uint32_t start;
    bool adopted;
    uint32_t samplesAfter;
  };
  // With multi headings a limit of 3 samples would cut the run of 5, so it is refused; a limit of
  // 8 lets it in, and the count then becomes 5. With a single heading 3 samples do not cut the
  // run, so it is adopted and the 3 stays. For refused runs `samplesAfter` is not compared.
  const Case cases[] = {
      {"a new channel", true, false, 0, 0, 0, true, 5},
      {"without multi headings", false, false, 0, 0, 0, true, 5},
      {"samples set before, single heading", false, false, 0, 3, 0, true, 3},
      {"samples enough for the run", true, false, 0, 8, 0, true, 5},
      {"fewer samples than the run", true, false, 0, 3, 0, false, 3},
      {"not from the first value", true, false, 0, 0, 1, false, 0},
      {"values held already", true, false, 2, 0, 0, false, 2},
      {"values in the file", true, true, 0, 0, 0, false, 4},
  };
  const std::vector<double> run = Counting(5, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_released.clear();
    // Declared outside the inner block because it is compared after the file, and with it the
    // channel, is destroyed.
    double* array = nullptr;
    {
      psmFile file;
      IDataChannel* channel = nullptr;
      if (c.fromFile) {
        const dsc::WString path = Put("file.psm", OneChannelFile("Yes", 4, 4));
        ASSERT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
        channel = file.GetHeader()->GetChannelGroup(0)->GetChannel(0);
      } else {
        uint32_t index = 0;
        file.Create(WidePath("new.psm"), util::file::CharSet{u'\t'}, c.multiHeadings, 1);
        channel = file.GetHeader()->CreateChannelGroup(index)->CreateChannel(index);
        if (c.heldBefore) channel->WriteValues(0, c.heldBefore, run.data());
        if (c.samples) channel->SetSamples(c.samples);
      }
      const uint32_t before = channel->GetValueCount();
      // Keeps ownership until the channel has accepted the array. If the run is refused, this
      // pointer frees it and Release is not called.
      auto owned = std::make_unique<double[]>(run.size());
      std::copy(run.begin(), run.end(), owned.get());
      array = owned.get();
      const bool adopted = channel->AdoptValues(c.start, 5, array, &Release);
      EXPECT_EQ(adopted, c.adopted);
      if (!adopted) {
        EXPECT_EQ(channel->GetValueCount(), before);  // nothing changed
        continue;                                     // the array is still `owned`'s
      }
      // Ownership has passed to the channel. Without this line the array would be freed twice,
      // once here and once through Release.
      owned.release();
      EXPECT_EQ(channel->GetValueCount(), 5u);
      EXPECT_EQ(channel->GetSamples(), c.samplesAfter);
      std::vector<double> read(5);
      uint32_t count = 0;
      channel->ReadValues(0, 5, count, read.data());
      EXPECT_EQ(read, run);
      // The channel still uses the array, and reading only copies out of it, so it must not have
      // been given back yet.
      EXPECT_TRUE(g_released.empty());
    }
    // Given back once, when the channel goes.
    EXPECT_EQ(g_released, std::vector<const double*>{array});
  }
}

TEST_F(Channel, ReadingStartsAtMostAtTheEnd) {
  IDataChannel& channel = OpenChannel(OneChannelFile("Yes", 4, 4));
  std::vector<double> buffer(3, -1.0);
  // An arbitrary start value, which shows whether ReadValues writes to the count at all. At the
  // exact end it does not, so a caller that loops over a channel must set the count to 0 first.
  uint32_t read = 77;
  channel.ReadValues(4, 3, read, buffer.data());
  EXPECT_EQ(read, 77u);  // nothing read, nothing told
  EXPECT_EQ(ThrownCode([&] { channel.ReadValues(5, 3, read, buffer.data()); }), 14u);
  // Two of the three values asked for exist, at positions 2 and 3; the count is then set to 2.
  channel.ReadValues(2, 3, read, buffer.data());
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(buffer[0], 2.0);
  EXPECT_EQ(buffer[1], 3.0);
}

TEST_F(Channel, PropertiesOfAChannelReadFromTheFileCannotChange) {
  IDataChannel& channel = OpenChannel(OneChannelFile("Yes", 4, 4));
  // All four setters return without an error; that they had no effect shows only when the
  // properties are read back.
  channel.SetUnit(W("A"));
  channel.SetName(W("B"));
  channel.SetX0(9);
  channel.SetSamples(2);
  dsc::WString text;
  channel.GetUnit(text);
  EXPECT_EQ(Narrow(text), "V");
  channel.GetName(text);
  EXPECT_EQ(Narrow(text), "A");
  EXPECT_EQ(channel.GetX0(), 0.0);
  EXPECT_EQ(channel.GetSamples(), 4u);
  EXPECT_EQ(channel.GetIndex(), 0u);
  EXPECT_EQ(channel.GetGroup(), file_.GetHeader()->GetChannelGroup(0));
}

TEST(ChannelWithoutGroup, HasNoIndex) {
  // The index is the channel's place in its group, so without a group there is none to give and
  // GetIndex throws 64.
  psmChannel channel(nullptr);
  EXPECT_EQ(ThrownCode([&] { channel.GetIndex(); }), 64u);
}

}  // namespace
}  // namespace hx::test
