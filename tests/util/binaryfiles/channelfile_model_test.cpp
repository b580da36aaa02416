// Thousands of random creations, writes, growths, shrinks, reads and
// deletions on a binary channel file, each checked against a plain model:
// the values equal, the free list keeps its invariants, channel areas and
// free blocks never overlap and together make up the file, and the file
// grows exactly as the placement rules say: never while a fitting free
// block exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tests/util/binaryfiles/support/ScratchFolder.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileImp.h"
#include "util/binaryfiles/IFile.h"
#include "util/binaryfiles/ValueTypes.h"

namespace hx::util::file::bin {
namespace {

// Drives a channel file with seeded random operations and keeps a second, in-memory account of
// what it must hold. Run opens the file and repeats Step and Check; Step picks one operation,
// predicts the new file size from the free list, performs it and updates the model. Check then
// compares size, values, free list and layout. The prediction has to come before the operation,
// since the operation changes the record and the free list it is computed from. The deleter lets
// unique_ptr end its hold on the file through Release instead of delete.
struct Releaser {
  void operator()(IFile* file) const { file->Release(); }
};

struct ModelChannel {
  // Borrowed: the file holds the channel's reference, so the pointer is used only while file_ is
  // open.
  IChannel* channel;
  uint32_t type;
  uint64_t size;               // element size
  std::vector<uint8_t> bytes;  // count * size
  // A write past the end or a larger count leaves values the test did not set. Their content
  // depends on where the area was placed, so comparisons skip them.
  std::vector<bool> known;     // per value: written by the test
  uint64_t Count() const { return known.size(); }
};

class ChannelFileModelTest : public test::ScratchTest {
 protected:
  static constexpr uint32_t kTypes[] = {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17};
  static constexpr size_t kMaxChannels = 40;

  // The seed fixes the whole sequence, so a failure repeats at the same step. A changed seed, step
  // count or operation mix must still reach every placement counted below.
  void Run(double growthFactor, int steps, uint64_t seed) {
    random_.seed(seed);
    file_.reset(CreateBinaryFile(Name("model.bin"), 1, 0, false));
    imp_ = dynamic_cast<FileImp*>(file_.get());
    ASSERT_NE(imp_, nullptr);
    file_->SetGrowthFactor(growthFactor, 0);
    factor_ = growthFactor;
    expectedSize_ = 0;
    channels_.clear();
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(testing::Message() << "factor " << growthFactor << ", step " << step);
      Step();
      Check();
      // ASSERT leaves only the helper it stands in, so the loop has to look for failures itself;
      // otherwise one wrong step would be followed by thousands of misleading ones.
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
    // Every way of placing and growing was taken.
    Statistics statistics;
    file_->GetStatistics(statistics);
    EXPECT_GT(statistics.placedInFreeBlock, 0u);
    EXPECT_GT(statistics.placedAtEnd, 0u);
    EXPECT_GT(statistics.grownIntoFreeBlock, 0u);
    EXPECT_GT(statistics.grownAtEnd, 0u);
    EXPECT_GT(statistics.movedToFreeBlock, 0u);
    EXPECT_GT(statistics.movedToEnd, 0u);
    EXPECT_GT(statistics.shrunk, 0u);
    // Without a reserve the capacity equals the count, so growth inside the capacity can only
    // occur with a factor above 1.
    if (growthFactor > 1.0) {
      EXPECT_GT(statistics.grownInCapacity, 0u);
    }
    file_.reset();
  }

 private:
  uint64_t Uniform(uint64_t below) { return below == 0 ? 0 : random_() % below; }

  std::vector<uint8_t> RandomBytes(uint64_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random_());
    return bytes;
  }

  // Asks whether any block fits, not which one is chosen: the file size is the same for every
  // fitting block.
  bool FreeBlockOfAtLeast(uint64_t bytes) const {
    for (const FreeBlock& block : imp_->FreeList().GetBlocks()) {
      if (block.size >= bytes) return true;
    }
    return false;
  }

  // The file size after placing bytes of a new area.
  uint64_t SizeAfterPlacing(uint64_t bytes) const {
    return FreeBlockOfAtLeast(bytes) ? expectedSize_ : expectedSize_ + bytes;
  }

  // The file size after growing the channel to count values.
  uint64_t SizeAfterGrowing(const ModelChannel& m, uint64_t count) const {
    // The cases are tried in order: inside the capacity, into the free block right behind the
    // area, at the end of the file, and last a move. Only a move uses the growth factor. With 10
    // values, factor 1.5 and 12 wanted, growing in place takes 2 more values, while a move asks
    // for room for 15.
    const ChannelRecord& record = m.channel->GetRecord();
    if (count <= record.capacity) return expectedSize_;
    const uint64_t byFactor = static_cast<uint64_t>(factor_ * static_cast<double>(record.count));
    const uint64_t target = std::max(count, byFactor);
    const uint64_t areaEnd = record.start + record.capacity * m.size;
    for (const FreeBlock& block : imp_->FreeList().GetBlocks()) {
      if (block.offset == areaEnd && block.size >= (count - record.capacity) * m.size) {
        return expectedSize_;  // in place, from the following free block
      }
    }
    if (areaEnd == expectedSize_) return expectedSize_ + (count - record.capacity) * m.size;
    // The old area is not yet in the free list when the new place is sought, so it cannot count
    // towards the room for the move.
    return SizeAfterPlacing(target * m.size);
  }

  static void Resize(ModelChannel& m, uint64_t count) {
    m.bytes.resize(count * m.size);
    m.known.resize(count, false);
  }

  void Create() {
    ModelChannel m;
    m.type = kTypes[Uniform(std::size(kTypes))];
    m.size = ElementSize(m.type);
    const uint64_t count = Uniform(25);
    m.bytes = RandomBytes(count * m.size);
    m.known.assign(count, true);
    // A channel created with no values takes no area and leaves the file size alone.
    expectedSize_ = count > 0 ? SizeAfterPlacing(count * m.size) : expectedSize_;
    m.channel = file_->CreateChannel(m.type, count, m.bytes.data(), 0);
    channels_.push_back(std::move(m));
  }

  void Write(ModelChannel& m) {
    // An empty channel accepts only offset 0. Others may start up to 4 values behind their end,
    // which leaves a gap of unknown values.
    const uint64_t start = m.Count() == 0 ? 0 : Uniform(m.Count() + 5);
    const uint64_t count = Uniform(17);
    const std::vector<uint8_t> values = RandomBytes(count * m.size);
    if (m.Count() == 0) {
      if (count > 0) expectedSize_ = SizeAfterPlacing(count * m.size);
    } else if (start + count > m.Count()) {
      // A write of 0 values that starts behind the end also counts as growth: with 3 values and
      // start 6, the channel ends up with 6.
      expectedSize_ = SizeAfterGrowing(m, start + count);
    }
    m.channel->Write(m.type, start, count, values.data());
    if (start + count > m.Count()) Resize(m, start + count);
    std::copy(values.begin(), values.end(), m.bytes.begin() + static_cast<long>(start * m.size));
    std::fill(m.known.begin() + static_cast<long>(start),
              m.known.begin() + static_cast<long>(start + count), true);
  }

  void SetCount(ModelChannel& m) {
    // Reaches from 0 to twice the count plus 8, so both shrinking and growing occur. Shrinking
    // leaves the file size as it is, because the space goes to the free list.
    const uint64_t count = Uniform(2 * m.Count() + 9);
    if (count > m.Count()) expectedSize_ = SizeAfterGrowing(m, count);
    m.channel->SetCount(count);
    Resize(m, count);
  }

  void Read(const ModelChannel& m) {
    // May lie up to 2 behind the end. Starting exactly at the count is valid and reads nothing;
    // starting further on must throw.
    const uint64_t start = Uniform(m.Count() + 3);
    const uint64_t count = Uniform(m.Count() + 3);
    std::vector<uint8_t> buffer(count * m.size);
    uint64_t read = 0;
    if (start > m.Count()) {
      EXPECT_THROW(m.channel->Read(m.type, start, count, read, buffer.data()), Exception);
      return;
    }
    m.channel->Read(m.type, start, count, read, buffer.data());
    ASSERT_EQ(read, std::min(count, m.Count() - start));
    for (uint64_t i = 0; i < read; ++i) {
      if (!m.known[start + i]) continue;
      ASSERT_EQ(
          std::memcmp(buffer.data() + i * m.size, m.bytes.data() + (start + i) * m.size, m.size), 0)
          << "value " << start + i;
    }
  }

  void Step() {
    // Below 15 creates, below 50 writes, below 70 sets the count, below 94 reads and the rest
    // deletes. With 40 channels present, the creating share falls to writing.
    const uint64_t dice = Uniform(100);
    if (channels_.empty() || (dice < 15 && channels_.size() < kMaxChannels)) {
      Create();
      return;
    }
    const size_t index = Uniform(channels_.size());
    ModelChannel& m = channels_[index];
    if (dice < 50) {
      Write(m);
    } else if (dice < 70) {
      SetCount(m);
    } else if (dice < 94) {
      Read(m);
    } else {
      m.channel->Delete();
      channels_.erase(channels_.begin() + static_cast<long>(index));
    }
  }

  // Runs after each step and reads all channels back, so damage one channel does to another's area
  // shows at the step that caused it.
  void Check() {
    ASSERT_EQ(file_->GetFileSize(), expectedSize_);
    struct Area {
      uint64_t start, end;
    };
    std::vector<Area> areas;
    uint64_t used = 0;
    for (const ModelChannel& m : channels_) {
      const ChannelRecord& record = m.channel->GetRecord();
      ASSERT_EQ(record.count, m.Count());
      ASSERT_GE(record.capacity, record.count);
      if (factor_ == 1.0) {
        ASSERT_EQ(record.capacity, record.count);
      }
      // Every value the test wrote reads back.
      std::vector<uint8_t> buffer(m.bytes.size());
      uint64_t read = 0;
      m.channel->Read(m.type, 0, m.Count(), read, buffer.data());
      ASSERT_EQ(read, m.Count());
      for (uint64_t i = 0; i < m.Count(); ++i) {
        if (!m.known[i]) continue;
        ASSERT_EQ(std::memcmp(buffer.data() + i * m.size, m.bytes.data() + i * m.size, m.size), 0)
            << "value " << i;
      }
      // A channel without capacity owns no bytes, so its start says nothing about the layout.
      if (record.capacity == 0) continue;
      areas.push_back({record.start, record.start + record.capacity * m.size});
      used += record.capacity * m.size;
    }
    // Free list: ascending, not touching (hence not overlapping), not empty.
    const std::vector<FreeBlock>& blocks = imp_->FreeList().GetBlocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_GT(blocks[i].size, 0u);
      if (i > 0) {
        // Strictly greater: two blocks that touch must have been merged into one.
        ASSERT_GT(blocks[i].offset, blocks[i - 1].offset + blocks[i - 1].size);
      }
      areas.push_back({blocks[i].offset, blocks[i].offset + blocks[i].size});
      used += blocks[i].size;
    }
    // Channel areas and free blocks never overlap and make up the file.
    std::sort(areas.begin(), areas.end(),
              [](const Area& a, const Area& b) { return a.start < b.start; });
    for (size_t i = 1; i < areas.size(); ++i) {
      ASSERT_LE(areas[i - 1].end, areas[i].start);
    }
    if (!areas.empty()) {
      ASSERT_LE(areas.back().end, expectedSize_);
    }
    // With no overlaps and nothing beyond the end, a sum equal to the file size proves that no
    // byte is missing from both the channels and the free list.
    ASSERT_EQ(used, expectedSize_);
  }

  std::mt19937_64 random_;
  std::unique_ptr<IFile, Releaser> file_;
  // The same object as file_, seen through the class that exposes the free list; valid only while
  // file_ holds it.
  FileImp* imp_ = nullptr;
  double factor_ = 1.0;
  uint64_t expectedSize_ = 0;
  std::vector<ModelChannel> channels_;
};

// Factor 1.0 lets Check demand that capacity equals count for every channel after every step.
TEST_F(ChannelFileModelTest, RandomOperationsWithoutGrowthReserve) {
  Run(1.0, 4000, 20240601);
}

TEST_F(ChannelFileModelTest, RandomOperationsWithGrowthReserve) {
  Run(1.5, 4000, 77);
}

}  // namespace
}  // namespace hx::util::file::bin
