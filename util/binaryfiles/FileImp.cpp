/*
 * Keeps the channels of one binary file and the bookkeeping over their byte ranges: creating,
 * copying, measuring free space, rebuilding the free list and compacting. New channels pass
 * through Adopt, which appends them to channels_, where the file holds a reference to each. The
 * records hold absolute file positions, so code that moves data must rewrite them too.
 * ChannelLayout gives the free-space figure and the free list the same picture of the occupied
 * ranges.
 */
#include "util/binaryfiles/FileImp.h"

#include <algorithm>
#include <new>

#include "hx/dsc/CompareNoCase.h"
#include "util/binaryfiles/ChannelImp.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileTemp.h"
#include "util/binaryfiles/ValueTypes.h"

namespace hx::util::file::bin {

using dsc::WString;

FileImp::FileImp(const WString& name, uint32_t defaultByteOrder, IFileIO* io, bool readOnly,
                 uint64_t size)
    : defaultByteOrder_(defaultByteOrder), name_(name), base_(io, readOnly, size) {}

FileImp::~FileImp() {
  for (ChannelImp* channel : channels_) {
    // Detach comes first because Release may destroy the channel.
    channel->Detach();
    channel->Release();
  }
  freeList_.Clear();
}

uint32_t FileImp::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

void FileImp::CheckWritable() const {
  if (base_.IsReadOnly()) {
    HX_FILE_THROW(kStatusWriteProtected, u"Tried to write to write protected file!");
  }
}

// Both kinds of allocation failure end in the caller's message: nothrow covers the object itself,
// the catch covers a bad_alloc thrown while it is constructed.
IChannel* FileImp::Adopt(const ChannelRecord& record, const char16_t* outOfMemory) {
  ChannelImp* channel = nullptr;
  try {
    channel = new (std::nothrow) ChannelImp(this, record);
  } catch (const std::bad_alloc&) {
    channel = nullptr;
  }
  if (channel == nullptr) HX_FILE_THROW(kStatusOutOfMemory, outOfMemory);
  try {
    channels_.push_back(channel);
  } catch (const std::bad_alloc&) {
    // The channel is not in channels_, so the destructor would not reach it; without this release
    // it would leak.
    channel->Release();
    HX_FILE_THROW(kStatusOutOfMemory, outOfMemory);
  }
  return channel;
}

// There is no CheckWritable here: a read-only file accepts records of channels too. The file name
// is compared without regard to case.
IChannel* FileImp::AddChannel(const ChannelRecord& record) {
  if (dsc::CompareNoCase(record.fileName, name_) != 0) {
    HX_FILE_THROW(kStatusForeignChannel, u"Channel does not belong to this file!");
  }
  return Adopt(record, u"Insufficient memory!");
}

IChannel* FileImp::CreateChannel(uint32_t type, const uint64_t& count, const void* values,
                                 uint32_t byteOrder) {
  IChannel* channel = CreateEmptyChannel(type, byteOrder);
  channel->Write(type, 0, count, values);
  return channel;
}

IChannel* FileImp::CreateEmptyChannel(uint32_t type, uint32_t byteOrder) {
  CheckWritable();
  ElementSize(type);
  ChannelRecord record;
  record.fileName = name_;
  record.type = type;
  record.byteOrder = byteOrder != kByteOrderDefault ? byteOrder : defaultByteOrder_;
  record.fixedSize = 1;
  return Adopt(record, u"Insufficent memory");
}

// Appends a copy at the end of the file with count values, filling those beyond the source's with
// 0xFF bytes. For 10 values of 8 bytes, count 16 and a file end of 1000, it copies 80 bytes to
// 1000 and fills 48 from 1080.
IChannel* FileImp::CopyChannel(IChannel* channel, const uint64_t& count) {
  CheckWritable();
  auto* source = dynamic_cast<ChannelImp*>(channel);
  // The cast gives null for a null channel as well as for another implementation, so this test
  // covers both.
  if (source == nullptr || source->Owner() != this) {
    HX_FILE_THROW(kStatusNotImplemented, u"Not implemented!");
  }
  const ChannelRecord& from = source->GetRecord();
  if (IsBlockMode(from)) {
    HX_FILE_THROW(kStatusNotImplemented, u"Writing on block mode is not implemented!");
  }
  if (count < from.count) {
    HX_FILE_THROW(kStatusOutOfRange, u"Size must be greater or equal to append a channel!");
  }
  const uint64_t size = ElementSize(from.type);
  const uint64_t used = from.count * size;
  uint64_t bytes = 0;
  const uint64_t end = base_.GetSize();
  uint64_t last = 0;
  // Checked before anything is created, as a wrapped sum would place the copy over existing data.
  // Since count is at least from.count, used cannot have wrapped either once this passes.
  if (__builtin_mul_overflow(count, size, &bytes) || __builtin_add_overflow(end, bytes, &last)) {
    HX_FILE_THROW(kStatusOutOfRange, u"Range exceeds the file's address space!");
  }
  IChannel* copy = CreateEmptyChannel(from.type, from.byteOrder);
  if (count == 0) return copy;
  try {
    base_.CopyBytes(from.start, end, used);
    base_.FillBytes(end + used, bytes - used, 0xFF);
  } catch (...) {
    // The copy and the fill grow the size as they go; it is set back so that the bytes of a failed
    // copy do not count as part of the file.
    base_.SetSize(end);
    throw;
  }
  // Filled in only after the bytes are written, so the record does not point at values that failed
  // to arrive.
  ChannelRecord& to = copy->GetRecord();
  to.start = end;
  to.count = to.capacity = count;
  ++counters_.placedAtEnd;
  counters_.bytesCopied += used;
  return copy;
}

IChannel* FileImp::DuplicateChannel(IChannel* channel) {
  // A null channel is passed on with count 0, which leaves its refusal to CopyChannel.
  return CopyChannel(channel, channel != nullptr ? channel->GetCount() : 0);
}

FileImp::Layout FileImp::ChannelLayout(tStatus status, const char16_t* message) {
  Layout layout;
  std::vector<Area> contiguous;
  for (ChannelImp* channel : channels_) {
    const ChannelRecord& record = channel->GetRecord();
    if (channel->IsDeleted() || record.count == 0) continue;
    const uint64_t size = ElementSize(record.type);
    layout.valueBytes += record.count * size;
    if (IsBlockMode(record)) {
      const uint64_t perBlock = std::max<uint64_t>(record.valuesPerBlock, 1);
      // Rounded up, since a partly filled last block takes its whole span: 250 values at 100 per
      // block occupy 3 blocks.
      const uint64_t blocks = (record.count + perBlock - 1) / perBlock;
      layout.areas.push_back(Area{record.start, record.start + blocks * record.blockSize});
    } else {
      contiguous.push_back(Area{record.start, record.start + record.count * size});
    }
  }
  const auto byStart = [](const Area& a, const Area& b) { return a.start < b.start; };
  std::sort(contiguous.begin(), contiguous.end(), byStart);
  // After sorting, if any two areas overlap then some pair of neighbours does, so one pass is
  // enough. Areas that merely touch are accepted.
  for (size_t i = 1; i < contiguous.size(); ++i) {
    if (contiguous[i].start < contiguous[i - 1].end) HX_FILE_THROW(status, message);
  }
  layout.areas.insert(layout.areas.end(), contiguous.begin(), contiguous.end());
  // Sorted again with the blocked areas included, because RebuildFreeList walks the gaps in file
  // order.
  std::sort(layout.areas.begin(), layout.areas.end(), byStart);
  return layout;
}

// The share of the file that holds no channel values, rounded down: 337 value bytes in a file of
// 1000 give 66. Unused bytes inside blocks count here, although RebuildFreeList does not offer
// them as free.
uint16_t FileImp::GetFreeSpacePercent() {
  const Layout layout = ChannelLayout(kStatusOutOfRange, u"Some Channels have overlapping data");
  const uint64_t size = base_.GetSize();
  // Also keeps the subtraction below from wrapping.
  if (size == 0 || layout.valueBytes >= size) return 0;
  // 128 bits wide, because the product with 100 can exceed 64 bits.
  const unsigned __int128 unused = size - layout.valueBytes;
  return static_cast<uint16_t>(unused * 100 / size);
}

// Frees each gap between occupied areas and the tail up to the file size. Areas 100-200, 150-300
// and 400-500 in a file of 600 leave 0-100, 300-400 and 500-600 free.
void FileImp::RebuildFreeList() {
  const Layout layout = ChannelLayout(kStatusSeekFailed, u"Blocks are overlapping!");
  // Built aside, so that an exception on the way leaves the old free list in use.
  UnusedBlockManager rebuilt;
  uint64_t cursor = 0;
  for (const Area& area : layout.areas) {
    if (area.start > cursor) rebuilt.AddFree(cursor, area.start - cursor);
    // Blocked areas may overlap and a later one may end earlier; the cursor must not move back
    // into occupied bytes.
    cursor = std::max(cursor, area.end);
  }
  if (base_.GetSize() > cursor) rebuilt.AddFree(cursor, base_.GetSize() - cursor);
  for (ChannelImp* channel : channels_) {
    ChannelRecord& record = channel->GetRecord();
    // Space reserved beyond the values has just been listed as free. The channel must give it up,
    // or the same bytes would be available to two users.
    if (!IsBlockMode(record)) record.capacity = record.count;
  }
  freeList_ = std::move(rebuilt);
}

// Copies the live channels one behind the other, in creation order, into a temporary file that
// then replaces this one. The records keep their old positions until the rename has succeeded,
// because they must match the old file if it fails.
void FileImp::Compact(uint16_t limit) {
  // Tested before CheckWritable, so a read-only file with no more free space than the limit
  // returns without an error.
  if (GetFreeSpacePercent() <= limit) return;
  CheckWritable();
  for (ChannelImp* channel : channels_) {
    if (!channel->IsDeleted() && IsBlockMode(channel->GetRecord())) {
      HX_FILE_THROW(kStatusInternal, u"This method is not implemented for block mode!");
    }
  }
  // Beside the file, so that the rename stays on one file system.
  FileTemp temp(FileTemp::FolderOf(name_));
  // Deleted and empty channels are skipped below and keep start 0.
  std::vector<uint64_t> starts(channels_.size(), 0);
  uint64_t position = 0;
  for (size_t i = 0; i < channels_.size(); ++i) {
    const ChannelRecord& record = channels_[i]->GetRecord();
    if (channels_[i]->IsDeleted() || record.count == 0) continue;
    const uint64_t bytes = record.count * ElementSize(record.type);
    base_.CopyBytesTo(temp.Base(), record.start, position, bytes);
    starts[i] = position;
    position += bytes;
  }
  temp.Base().IO().Flush();
  // Closed so that the Open calls below take effect: FileWin32IO::Open does nothing while it holds
  // a handle, and that handle would belong to the old file.
  base_.IO().Close();
  try {
    temp.ReplaceFile(name_);
  } catch (const Exception&) {
    // A failure to reopen is swallowed, so the caller gets the error of the replacement itself.
    try {
      base_.IO().Open(1);  // the old file is still in place
    } catch (const Exception&) {
    }
    throw;
  }
  base_.IO().Open(1);
  // The copies grew the size of the temporary file's FileBase; this one still has the old value.
  base_.SetSize(position);
  for (size_t i = 0; i < channels_.size(); ++i) {
    ChannelRecord& record = channels_[i]->GetRecord();
    record.start = starts[i];
    record.capacity = record.count;
  }
  freeList_.Clear();
}

void FileImp::Flush() {
  CheckWritable();
  base_.IO().Flush();
}

bool FileImp::IsValueTypeSupported(const uint32_t& type) {
  return IsFixedSizeType(type);
}

// In progressive mode each call changes the next result: the multiplier rises by 0.05 per call and
// returns to 0.8 once it has passed 1.5. A growthFactor_ of 2.0 gives about 1.6, 1.7, 1.8 and so
// on. Results below 1.0 are raised to 1.0.
double FileImp::GetGrowthFactor() {
  if (!progressive_) return std::max(1.0, growthFactor_);
  if (multiplier_ > 1.5) multiplier_ = 0.8;
  const double factor = std::max(1.0, growthFactor_ * multiplier_);
  multiplier_ += 0.05;
  return factor;
}

void FileImp::SetGrowthFactor(const double& factor, const uint8_t& progressive) {
  growthFactor_ = std::max(factor, 1.0);
  progressive_ = progressive != 0;
}

void FileImp::ResetStatistics() {
  counters_ = Statistics{};
}

void FileImp::GetStatistics(Statistics& out) {
  out = counters_;
  // Taken from the free list at each call, so ResetStatistics does not affect these two figures.
  out.freeBlocks = freeList_.GetBlocks().size();
  out.freeBytes = freeList_.GetFreeBytes();
}

IFile* CreateBinaryFile(const WString& name, uint32_t defaultByteOrder, uint64_t openMode,
                        bool readOnly) {
  IFileIO* io = nullptr;
  try {
    io = CreateFileIO(name, readOnly);
  } catch (const Exception& e) {
    // Running out of memory is reported with this function's own message below; other errors pass
    // through unchanged.
    if (e.GetStatus() != kStatusOutOfMemory) throw;
    io = nullptr;
  }
  if (io == nullptr) HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create IFileIO interrface!");
  FileImp* file = nullptr;
  try {
    // Mode 1 requires an existing file. Other values become 0, with which FileWin32IO creates or
    // empties a writable file.
    io->Open(openMode == 1 ? 1 : 0);
    const uint64_t size = io->GetSize();
    file = new (std::nothrow) FileImp(name, defaultByteOrder, io, readOnly, size);
  } catch (...) {
    // The FileImp takes over io only once it is constructed, so on failure the reference is
    // released here.
    io->Release();
    throw;
  }
  if (file == nullptr) {
    io->Release();
    HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create instance of hx::util::bin::File!");
  }
  return file;
}

}  // namespace hx::util::file::bin
