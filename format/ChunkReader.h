// The object that delivers the values of several channels of one group as
// chunks to a bulk chunk stream. The stream owns it and deletes it when the
// host releases the stream.
#pragma once

#include <cstdint>

namespace rsx_1_0 {

class ChunkReader {
 public:
  virtual ~ChunkReader() = default;

  // The meaning of the arguments and of the result is a matter between the
  // host and the format; the stream passes them through unchanged.
  virtual int64_t Read(uint64_t a, uint32_t n, uint64_t b, uint64_t d, uint64_t e) = 0;

 protected:
  ChunkReader() = default;
  ChunkReader(const ChunkReader&) = default;
  ChunkReader& operator=(const ChunkReader&) = default;
};

}  // namespace rsx_1_0
