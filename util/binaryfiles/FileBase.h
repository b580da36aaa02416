// The file under a binary channel file: its IFileIO, whether it is
// read-only, and its current size (the end of the data written so far).
// Transfers of any length are split into requests of at most the file's
// block size.
#pragma once

#include <cstdint>

#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file::bin {

class FileBase {
 public:
  // Takes over one reference of io.
  FileBase(IFileIO* io, bool readOnly, uint64_t size);
  FileBase(const FileBase&) = delete;
  FileBase& operator=(const FileBase&) = delete;
  ~FileBase();

  IFileIO& IO() { return *io_; }
  const IFileIO& IO() const { return *io_; }
  bool IsReadOnly() const { return readOnly_; }
  uint64_t GetSize() const { return size_; }
  void SetSize(uint64_t size) { size_ = size; }

  // The whole count or -14 "Not enough bytes read from file!".
  void ReadBytes(uint64_t position, uint64_t count, void* buffer);
  // The current size grows to the end of what was written.
  void WriteBytes(uint64_t position, uint64_t count, const void* buffer);
  void FillBytes(uint64_t position, uint64_t count, uint8_t value);
  // Within this file; the two ranges must not overlap, else -18 "Channels
  // are overlapping!".
  void CopyBytes(uint64_t from, uint64_t to, uint64_t count);
  // From this file into another.
  void CopyBytesTo(FileBase& target, uint64_t from, uint64_t to, uint64_t count);

 private:
  uint64_t ChunkSize(uint64_t count) const;
  void Grow(uint64_t end) {
    if (end > size_) size_ = end;
  }

  IFileIO* io_;
  bool readOnly_;
  uint64_t size_;
};

}  // namespace hx::util::file::bin
