// Sequential reading of a file through IFileIO in chunks that grow as reading
// proceeds: the first refill after a reset asks for 1024 bytes per byte
// wanted, each later one ten times more, up to 524288, so that a short file
// costs one small read and a long one is read in large blocks. Buffers of the
// largest chunk are kept for reuse when their reader ends (a few, for the
// process), and a reader takes one for its first refill where there is one:
// parallel passes make a reader per thread for every pass, and a fresh
// buffer each time, grown step by step in a new thread's heap, costs
// mappings, page faults and unmappings, which a multi-threaded process pays
// in lock waits and interrupts to every core. The sizes asked of the file
// stay those of the chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file {

class CachedFileIO {
 public:
  static constexpr uint64_t kFirstChunkSize = 1024;
  static constexpr uint64_t kLargestChunkSize = 524288;
  // The buffers of the largest chunk kept for reuse: about one a hardware
  // thread.
  static size_t SpareBuffersKept();
  // Makes spare buffers on the calling thread until there are `count` (at
  // most SpareBuffersKept()), for the readers of a parallel pass about to
  // start; fewer where memory is refused.
  static void ProvideSpareBuffers(size_t count);
  // The buffers kept now: for tests.
  static size_t SpareBufferCount();

  // Takes a reference to the file. Throws -16 "No file interface given!"
  // for a null file.
  explicit CachedFileIO(IFileIO* file);
  CachedFileIO(const CachedFileIO&) = delete;
  CachedFileIO& operator=(const CachedFileIO&) = delete;
  ~CachedFileIO();

  // Copies the next count bytes into destination, refilling as needed.
  // Throws -14 "Not enough bytes read from file!" at the end of the file,
  // -1 "Unable to allocate enough memory!" when the buffer cannot grow, and
  // lets the file's own exceptions leave; the bytes copied before stay
  // consumed.
  void Read(size_t count, uint8_t* destination) {
    if (count <= size_ - offset_) {
      std::memcpy(destination, buffer_.get() + offset_, count);
      offset_ += count;
    } else if (!ReadAcross(count, destination)) {
      ThrowEnd();
    }
  }

  // Like Read, but false instead of the exception at a true end of the file
  // (a read that returned no byte); the bytes before it stay consumed. Other
  // failures leave as Read's do.
  bool ReadUnlessEnd(size_t count, uint8_t* destination) {
    if (count <= size_ - offset_) {
      std::memcpy(destination, buffer_.get() + offset_, count);
      offset_ += count;
      return true;
    }
    return ReadAcross(count, destination);
  }

  // Refills the used-up buffer with count x ChunkSize bytes (or fewer, as
  // many as the file has). Throws like Read.
  void Fill(uint64_t count);

  // Empties the buffer, starts the chunk sizes again and moves the file's
  // read position to position.
  void Reset(const uint64_t& position);

  uint64_t ChunkSize() const { return chunkSize_; }

  // The bytes read from the file and not yet consumed, for scanning them in
  // place; Consume(n) takes n of them.
  const uint8_t* Buffered() const { return buffer_.get() + offset_; }
  size_t BufferedCount() const { return size_ - offset_; }
  void Consume(size_t count) { offset_ += count; }

 private:
  // False at the end of the file.
  bool ReadAcross(size_t count, uint8_t* destination);
  // Fill, but false instead of the exception when the file has no more bytes.
  bool Refill(uint64_t count);
  [[noreturn]] static void ThrowEnd();
  // Buffer of at least `bytes`; the contents need not be kept.
  void Reserve(uint64_t bytes);

  IFileIO* file_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;
  size_t size_ = 0;  // valid bytes
  size_t offset_ = 0;
  uint64_t chunkSize_ = kFirstChunkSize;
};

}  // namespace hx::util::file
