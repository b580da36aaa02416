/*
 * Reads, writes, resizes and moves the value area of one channel inside a shared file. Modifying
 * calls first pass CheckModifiable, which also yields the element size; Write then grows the area
 * through SetCount and Grow when its range passes the current count. Space comes from and returns
 * to the file's free list, or is added at the file's end. The record is the only account of where
 * the values lie, so a move changes it only after the bytes have been copied.
 */
#include "util/binaryfiles/ChannelImp.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "util/binaryfiles/ByteBuffer.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileBlockRead.h"
#include "util/binaryfiles/FileImp.h"
#include "util/binaryfiles/ValueTypes.h"

namespace hx::util::file::bin {
namespace {

[[noreturn]] void ThrowBeyondAddressSpace() {
  HX_FILE_THROW(kStatusOutOfRange, u"Range exceeds the file's address space!");
}

// Multiply and Add turn a wrapped 64-bit result into an exception, so that a huge count cannot
// yield a small, plausible file position.
uint64_t Multiply(uint64_t a, uint64_t b) {
  uint64_t result;
  if (__builtin_mul_overflow(a, b, &result)) ThrowBeyondAddressSpace();
  return result;
}

uint64_t Add(uint64_t a, uint64_t b) {
  uint64_t result;
  if (__builtin_add_overflow(a, b, &result)) ThrowBeyondAddressSpace();
  return result;
}

[[noreturn]] void ThrowAppendSize() {
  HX_FILE_THROW(kStatusOutOfRange, u"Size must be greater or equal to append a channel!");
}

}  // namespace

ChannelImp::ChannelImp(FileImp* file, const ChannelRecord& record) : record_(record), file_(file) {}

FileImp& ChannelImp::File() {
  if (file_ == nullptr) HX_FILE_THROW(kStatusFileFailed, u"Channel has no file!");
  return *file_;
}

IFile* ChannelImp::GetFile() {
  return file_;
}

// The checks run in a fixed order, which decides the status when several apply: a deleted channel
// in a read-only file reports write protection. A channel detached from its file fails in File().
uint64_t ChannelImp::CheckModifiable() {
  if (record_.fixedSize == 0) {
    HX_FILE_THROW(kStatusWriteProtected,
                  u"Write access is not implemented for channels that do not have a fixed size!");
  }
  if (IsBlockMode(record_)) {
    HX_FILE_THROW(kStatusWriteProtected,
                  u"Write access is not implemented for block mode channels!");
  }
  if (File().Base().IsReadOnly()) {
    HX_FILE_THROW(kStatusWriteProtected, u"Try to write to protected file!");
  }
  if (deleted_) HX_FILE_THROW(kStatusDeleted, u"Has been deleted before");
  return ElementSize(record_.type);
}

void ChannelImp::SetCount(const uint64_t& count) {
  const uint64_t size = CheckModifiable();
  if (count == record_.count) return;
  if (count > record_.count) {
    Grow(count, size);
    return;
  }
  FileImp& file = File();
  // Everything from the new count to the end of the area goes back, the room
  // reserved beyond the old count included, so that no byte is lost.
  const uint64_t freed = record_.capacity > count ? (record_.capacity - count) * size : 0;
  // With start 1000, 8-byte values, capacity 10 and a new count of 4, the 48 bytes from 1032 on
  // are freed.
  if (freed > 0) file.FreeList().AddFree(record_.start + count * size, freed);
  record_.count = record_.capacity = count;
  ++file.Counters().shrunk;
}

// Tries the cheapest way first: spare capacity, the free block behind the area, the end of the
// file, then a move. Expects a count above the current one and the element size from
// CheckModifiable.
void ChannelImp::Grow(uint64_t count, uint64_t size) {
  FileImp& file = File();
  Statistics& counters = file.Counters();
  if (count <= record_.capacity) {
    record_.count = count;
    ++counters.grownInCapacity;
    return;
  }
  Multiply(count, size);  // the grown area must be addressable
  const double byFactor = file.GetGrowthFactor() * static_cast<double>(record_.count);
  uint64_t target = count;
  // The growth factor only adds reserve, never less than count: 100 values at factor 1.5 with
  // count 101 give a target of 150. The bound just below 2^64 keeps the conversion to an integer
  // defined, and a target whose byte size overflows is dropped in favour of count.
  if (byFactor > static_cast<double>(count) && byFactor < 1.8e19) {
    const auto factorTarget = static_cast<uint64_t>(byFactor);
    uint64_t bytes;
    if (!__builtin_mul_overflow(factorTarget, size, &bytes)) target = std::max(count, factorTarget);
  }
  const uint64_t capacity = record_.capacity;
  const uint64_t area = capacity * size;
  const uint64_t areaEnd = Add(record_.start, area);
  FileBase& base = file.Base();
  UnusedBlockManager& freeList = file.FreeList();

  // 1. In place: from the free block that follows, or by extending the file.
  uint64_t obtained = 0;
  // Asks for at least the missing values and at most the reserve; obtained is in values, not
  // bytes.
  if (freeList.ExtendAt(areaEnd, count - capacity, target - capacity, size, obtained)) {
    record_.capacity += obtained;
    record_.count = count;
    ++counters.grownIntoFreeBlock;
    return;
  }
  // An area that ends the file is extended by exactly the missing values, without reserve, and the
  // new bytes are zeroed.
  if (areaEnd == base.GetSize()) {
    Add(areaEnd, (count - capacity) * size);
    base.FillBytes(areaEnd, (count - capacity) * size, 0);
    record_.capacity = count;
    record_.count = count;
    ++counters.grownAtEnd;
    return;
  }

  // 2. Into a free block.
  if (count < record_.count) ThrowAppendSize();
  const uint64_t targetBytes = target * size;
  FreeBlock block;
  if (freeList.Allocate(targetBytes, block)) {
    // The old area is freed only after the copy, and a failed copy returns the new block, so the
    // record stays valid either way.
    try {
      base.CopyBytes(record_.start, block.offset, area);
    } catch (...) {
      freeList.AddFree(block.offset, block.size);
      throw;
    }
    if (area > 0) freeList.AddFree(record_.start, area);
    record_.start = block.offset;
    record_.count = count;
    record_.capacity = target;
    ++counters.movedToFreeBlock;
    counters.bytesCopied += area;
    return;
  }

  // 3. To the end of the file.
  if (IsBlockMode(record_)) {
    HX_FILE_THROW(kStatusInternal, u"This method is not implemented for block mode!");
  }
  const uint64_t end = base.GetSize();
  Add(end, targetBytes);
  try {
    base.CopyBytes(record_.start, end, area);
    // The reserve is written too, so the file really reaches the end of the capacity now recorded.
    base.FillBytes(end + area, targetBytes - area, 0xFF);
  } catch (...) {
    base.SetSize(end);  // what was written past the old end holds nothing
    throw;
  }
  if (area > 0) freeList.AddFree(record_.start, area);
  record_.start = end;
  record_.count = count;
  record_.capacity = target;
  ++counters.movedToEnd;
  counters.bytesCopied += area;
}

// Expects a range already checked and allocated by Write; position is a byte offset in the file,
// count is in values.
void ChannelImp::WriteValues(uint64_t position, uint64_t count, uint64_t size, const void* values) {
  FileBase& base = File().Base();
  if (record_.byteOrder != kByteOrderReversed) {
    base.WriteBytes(position, count * size, values);
    return;
  }
  // Stored reversed: each value's bytes are turned in a bounded buffer.
  constexpr uint64_t kChunkBytes = 1 << 20;
  // For 8-byte values a chunk holds 131072 of them. The caller's array is const, so the bytes are
  // reversed in the buffer instead.
  const uint64_t perChunk = std::max<uint64_t>(1, kChunkBytes / size);
  ByteBuffer buffer(false, static_cast<uint32_t>(std::min(count, perChunk) * size), 0);
  const auto* source = static_cast<const uint8_t*>(values);
  while (count > 0) {
    const uint64_t chunk = std::min(count, perChunk);
    std::memcpy(buffer.At(0), source, chunk * size);
    ReverseValueBytes(buffer.At(0), chunk, size);
    base.WriteBytes(position, chunk * size, buffer.At(0));
    position += chunk * size, source += chunk * size, count -= chunk;
  }
}

void ChannelImp::Write(uint32_t type, const uint64_t& start, const uint64_t& count,
                       const void* values) {
  const uint64_t size = CheckModifiable();
  if (type != record_.type) HX_FILE_THROW(kStatusTypeMismatch, u"Value type differs");
  FileImp& file = File();
  // Overwrites or extends existing values: with 10 stored, writing 5 from index 8 gives an end of
  // 13 and grows the channel to 13.
  if (record_.count > 0) {
    const uint64_t end = Add(start, count);
    Multiply(end, size);
    if (end > record_.count) SetCount(end);
    // SetCount may have moved the area, so the position must be computed from record_.start after
    // it.
    WriteValues(record_.start + start * size, count, size, values);
    return;
  }
  if (start != 0) {
    HX_FILE_THROW(kStatusOutOfRange, u"Unable to create new channel with value offset != 0");
  }
  if (count == 0) return;
  const uint64_t bytes = Multiply(count, size);
  FileBase& base = file.Base();
  // An empty channel gets its first area here, sized exactly to the values. The record is set only
  // once they are written; on failure the block goes back or the file is cut to its old length.
  FreeBlock block;
  const bool reused = file.FreeList().Allocate(bytes, block);
  const uint64_t position = reused ? block.offset : base.GetSize();
  if (!reused) Add(position, bytes);
  try {
    WriteValues(position, count, size, values);
  } catch (...) {
    if (reused) {
      file.FreeList().AddFree(block.offset, block.size);
    } else {
      base.SetSize(position);
    }
    throw;
  }
  record_.start = position;
  record_.count = record_.capacity = count;
  ++(reused ? file.Counters().placedInFreeBlock : file.Counters().placedAtEnd);
}

void ChannelImp::Read(uint32_t type, const uint64_t& start, const uint64_t& count, uint64_t& read,
                      void* buffer) {
  read = 0;
  if (type != record_.type) {
    HX_FILE_THROW(kStatusTypeMismatch, u"Invalid datatype! No automatical conversion is done!");
  }
  const uint64_t available = record_.count;
  if (start > available) HX_FILE_THROW(kStatusOutOfRange, u"Invalid range to read data!");
  // Clamps to what is stored: 5 values asked from index 8 of 10 give 2. Starting exactly at the
  // count is allowed and reads none.
  const uint64_t n = std::min(count, available - start);
  if (n > 0) {
    const uint64_t size = ElementSize(record_.type);
    FileBlockRead(File().Base()).Read(record_, start, n, buffer);
    if (record_.byteOrder == kByteOrderReversed) ReverseValueBytes(buffer, n, size);
  }
  read = n;
}

void ChannelImp::Delete() {
  const uint64_t size = CheckModifiable();
  // Frees the whole capacity, reserve included. A later modifying call, a second Delete too, fails
  // on deleted_.
  const uint64_t area = record_.capacity * size;
  if (area > 0) File().FreeList().AddFree(record_.start, area);
  record_.count = record_.capacity = record_.start = 0;
  deleted_ = true;
}

void ChannelImp::FillArea(uint8_t value) {
  const uint64_t size = CheckModifiable();
  // Covers the reserved room as well as the values in use.
  File().Base().FillBytes(record_.start, record_.capacity * size, value);
}

void ChannelImp::Swap(IChannel* other) {
  auto* peer = dynamic_cast<ChannelImp*>(other);
  if (peer == nullptr || file_ == nullptr || peer->file_ != file_) {
    HX_FILE_THROW(kStatusForeignChannel, u"Channel does not belong to this file!");
  }
  if (peer->record_.type != record_.type) {
    HX_FILE_THROW(kStatusTypeMismatch, u"Unable to swap this channels because of different types!");
  }
  // Only the descriptions change places; no file bytes move. Reference counts stay with the
  // objects, since their holders keep the same pointers.
  std::swap(record_, peer->record_);
  std::swap(deleted_, peer->deleted_);
}

uint32_t ChannelImp::Release() {
  // The count starts at 1 for the creator; the object must not be touched after the call that
  // returns 0.
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

}  // namespace hx::util::file::bin
