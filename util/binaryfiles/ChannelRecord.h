// The description of one channel of a binary channel file.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"

namespace hx::util::file::bin {

struct ChannelRecord {
  uint64_t count = 0;           // number of values
  uint64_t capacity = 0;        // values the channel's area has room for
  uint64_t blockOffset = 0;     // blocked layout: offset of the values in a block
  uint64_t start = 0;           // file position of the first value (first block)
  uint64_t blockSize = 0;       // blocked layout: bytes per block; 0 when contiguous
  uint64_t valuesPerBlock = 1;  // blocked layout: values per block
  dsc::WString fileName;        // the file the channel belongs to
  uint32_t type = 0;            // value type code
  uint32_t byteOrder = 0;       // 1 machine order, 2 reversed
  uint8_t fixedSize = 1;        // 1 for every channel the system creates
};

// A channel whose block size is neither 0 nor its element size is laid out
// in blocks interleaved with other channels.
bool IsBlockMode(const ChannelRecord& record);

}  // namespace hx::util::file::bin
