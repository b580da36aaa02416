// Operation sequences on a binary channel file (create, write, resize, read,
// delete channels, with and without a growth reserve), checked against plain
// byte vectors: every value written reads back, counts agree, and channel
// areas and free blocks never overlap and together make up the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/PrivateFolder.h"
#include "util/binaryfiles/ChannelRecord.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileImp.h"
#include "util/binaryfiles/IChannel.h"
#include "util/binaryfiles/IFile.h"
#include "util/binaryfiles/ValueTypes.h"

namespace {

using namespace hx::util::file::bin;

constexpr uint32_t kTypes[] = {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17};
constexpr size_t kMaxChannels = 24;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "binary channel file differs from the model: %s\n", what);
    std::abort();
  }
}

// Turns the fuzz bytes into choices. Once they run out, Take gives 0, so a step begun on the last
// byte still completes.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return position_ < size_; }
  // Uses one byte per call, so the result stays below 256 even under a larger bound. A byte of 130
  // under a bound of 100 gives 30.
  uint64_t Take(uint64_t below) {
    const uint64_t value = position_ < size_ ? data_[position_++] : 0;
    return below == 0 ? 0 : value % below;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Take(256)); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// The expected content of one channel. Between steps, bytes holds exactly known.size() * size
// bytes, so the two vectors have to change together.
struct ModelChannel {
  IChannel* channel;
  uint32_t type;
  uint64_t size;
  std::vector<uint8_t> bytes;
  std::vector<bool> known;  // per value: written
  uint64_t Count() const { return known.size(); }
  // Added values are zero here but not known, so CheckAll does not compare them. Shrinking drops
  // the flags, so a value cut off and grown back is unknown again.
  void Resize(uint64_t count) {
    bytes.resize(count * size);
    known.resize(count, false);
  }
};

struct Releaser {
  void operator()(IFile* file) const { file->Release(); }
};

// Runs after every step over all channels, so an operation that damages another channel's values
// shows at once.
void CheckAll(FileImp& imp, IFile& file, const std::vector<ModelChannel>& channels) {
  struct Area {
    uint64_t start, end;
  };
  std::vector<Area> areas;
  uint64_t used = 0;
  for (const ModelChannel& m : channels) {
    const ChannelRecord& record = m.channel->GetRecord();
    Check(record.count == m.Count(), "count");
    Check(record.capacity >= record.count, "capacity below count");
    std::vector<uint8_t> buffer(m.bytes.size());
    uint64_t read = 0;
    m.channel->Read(m.type, 0, m.Count(), read, buffer.data());
    Check(read == m.Count(), "values read");
    for (uint64_t i = 0; i < m.Count(); ++i) {
      if (m.known[i]) {
        Check(std::memcmp(buffer.data() + i * m.size, m.bytes.data() + i * m.size, m.size) == 0,
              "value");
      }
    }
    // An area without bytes could fail the overlap test: one at 5 of size 0 sorts after 0 to 10,
    // and 10 <= 5 is false.
    if (record.capacity == 0) continue;
    areas.push_back({record.start, record.start + record.capacity * m.size});
    used += record.capacity * m.size;
  }
  for (const FreeBlock& block : imp.FreeList().GetBlocks()) {
    Check(block.size > 0, "empty free block");
    areas.push_back({block.offset, block.offset + block.size});
    used += block.size;
  }
  std::sort(areas.begin(), areas.end(),
            [](const Area& a, const Area& b) { return a.start < b.start; });
  for (size_t i = 1; i < areas.size(); ++i) Check(areas[i - 1].end <= areas[i].start, "overlap");
  // The sum is needed beside the neighbour test to notice gaps, and cannot replace it: areas 0 to
  // 10 and 5 to 15 overlap, yet add up to a file size of 20.
  Check(used == file.GetFileSize(), "areas and free blocks do not make up the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& folder = psm::fuzz::PrivateFolder::Get();
  Input in(data, size);
  const std::string path = (folder.Data() / "channels.bin").string();
  const std::u16string widePath(path.begin(), path.end());
  std::unique_ptr<IFile, Releaser> file(
      CreateBinaryFile(hx::dsc::WString(widePath.c_str()), 1, 0, false));
  auto* imp = dynamic_cast<FileImp*>(file.get());
  Check(imp != nullptr, "file implementation");
  file->SetGrowthFactor(in.Take(2) == 0 ? 1.0 : 1.5, 0);
  std::vector<ModelChannel> channels;
  for (int step = 0; in.More() && step < 300; ++step) {
    const uint64_t dice = in.Take(100);
    // Creating when there is no channel keeps the index below valid. At kMaxChannels, a dice below
    // 15 falls through to the write branch.
    if (channels.empty() || (dice < 15 && channels.size() < kMaxChannels)) {
      ModelChannel m;
      m.type = kTypes[in.Take(std::size(kTypes))];
      m.size = ElementSize(m.type);
      const uint64_t count = in.Take(25);
      m.bytes.resize(count * m.size);
      for (uint8_t& b : m.bytes) b = in.Byte();
      m.known.assign(count, true);
      m.channel = file->CreateChannel(m.type, count, m.bytes.data(), 0);
      channels.push_back(std::move(m));
    } else {
      const size_t index = in.Take(channels.size());
      ModelChannel& m = channels[index];
      if (dice < 50) {
        const uint64_t start = m.Count() == 0 ? 0 : in.Take(m.Count() + 5);
        const uint64_t count = in.Take(17);
        std::vector<uint8_t> values(count * m.size);
        for (uint8_t& b : values) b = in.Byte();
        m.channel->Write(m.type, start, count, values.data());
        // A write may start up to 4 values past the end, and the gap stays unknown: with 3 values,
        // writing 2 at 5 gives 7, of which 3 and 4 are unknown. Writing no values past the end is
        // also expected to grow the channel, up to start.
        if (start + count > m.Count()) m.Resize(start + count);
        std::copy(values.begin(), values.end(), m.bytes.begin() + long(start * m.size));
        std::fill(m.known.begin() + long(start), m.known.begin() + long(start + count), true);
      } else if (dice < 70) {
        const uint64_t count = in.Take(2 * m.Count() + 9);
        m.channel->SetCount(count);
        m.Resize(count);
      } else if (dice < 94) {
        const uint64_t start = in.Take(m.Count() + 3);
        const uint64_t count = in.Take(m.Count() + 3);
        std::vector<uint8_t> buffer(count * m.size);
        uint64_t read = 0;
        bool refused = false;
        try {
          m.channel->Read(m.type, start, count, read, buffer.data());
        } catch (const hx::util::file::Exception&) {
          refused = true;
        }
        // Starting exactly at the end is allowed and reads nothing; with 5 values, start 5 reads 0
        // and start 6 must throw. The next check needs a start that was not refused, as m.Count()
        // - start would wrap around otherwise.
        Check(refused == (start > m.Count()), "read beyond the values");
        if (!refused) Check(read == std::min(count, m.Count() - start), "read count");
      } else {
        m.channel->Delete();
        // The entry goes in the same step, so that CheckAll does not call through the deleted
        // channel. This ends the life of m as well.
        channels.erase(channels.begin() + long(index));
      }
    }
    CheckAll(*imp, *file, channels);
  }
  // The file is released before its path is removed and the temporary folder is checked.
  file.reset();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  folder.CheckTemporaryFolderEmpty();
  return 0;
}
