// Reads the values of a channel, contiguous or laid out in blocks: value i of
// a blocked channel lies at start + (i / valuesPerBlock) * blockSize +
// blockOffset + (i % valuesPerBlock) * element size.
#pragma once

#include <cstdint>

#include "util/binaryfiles/ChannelRecord.h"
#include "util/binaryfiles/FileBase.h"

namespace hx::util::file::bin {

class FileBlockRead {
 public:
  explicit FileBlockRead(FileBase& file) : file_(file) {}

  // Reads count values from index first into buffer (bytes as stored).
  void Read(const ChannelRecord& record, uint64_t first, uint64_t count, void* buffer);

 private:
  FileBase& file_;
};

}  // namespace hx::util::file::bin
