/*
 * Splits reads, writes and copies of any length into requests no larger than the file's block
 * size, and tracks the end of the written data in memory instead of asking the file for it. Writes
 * and fills can only move that end up; lowering it takes SetSize. Copies run through ReadBytes and
 * WriteBytes, so the target's size follows by itself.
 */
#include "util/binaryfiles/FileBase.h"

#include <algorithm>

#include "util/binaryfiles/ByteBuffer.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file::bin {

FileBase::FileBase(IFileIO* io, bool readOnly, uint64_t size)
    : io_(io), readOnly_(readOnly), size_(size) {}

FileBase::~FileBase() {
  io_->Release();
}

uint64_t FileBase::ChunkSize(uint64_t count) const {
  return std::min(io_->GetBlockSize(), count);
}

void FileBase::ReadBytes(uint64_t position, uint64_t count, void* buffer) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const uint64_t chunk = ChunkSize(count);
    io_->ReadAt(position, chunk, bytes);
    position += chunk, bytes += chunk, count -= chunk;
  }
}

void FileBase::WriteBytes(uint64_t position, uint64_t count, const void* buffer) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const uint64_t chunk = ChunkSize(count);
    io_->WriteAt(position, chunk, bytes);
    position += chunk, bytes += chunk, count -= chunk;
    // Grown after each chunk, so a failure halfway leaves the size covering the chunks already
    // written.
    Grow(position);
  }
}

void FileBase::FillBytes(uint64_t position, uint64_t count, uint8_t value) {
  if (count == 0) return;
  io_->Fill(position, count, value);
  Grow(position + count);
}

void FileBase::CopyBytes(uint64_t from, uint64_t to, uint64_t count) {
  if (count == 0) return;
  // The ranges are half-open: 10 bytes from 0 to 10 pass, while 10 bytes from 0 to 9 are refused.
  if (from < to + count && to < from + count) {
    HX_FILE_THROW(kStatusSeekFailed, u"Channels are overlapping!");
  }
  CopyBytesTo(*this, from, to, count);
}

void FileBase::CopyBytesTo(FileBase& target, uint64_t from, uint64_t to, uint64_t count) {
  if (count == 0) return;
  ByteBuffer buffer(true, static_cast<uint32_t>(ChunkSize(count)), 0);
  while (count > 0) {
    const uint64_t chunk = std::min<uint64_t>(buffer.GetSize(), count);
    ReadBytes(from, chunk, buffer.At(0));
    target.WriteBytes(to, chunk, buffer.At(0));
    from += chunk, to += chunk, count -= chunk;
  }
}

}  // namespace hx::util::file::bin
