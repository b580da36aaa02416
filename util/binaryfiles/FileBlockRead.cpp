/*
 * Turns a range of value indexes into file reads: one ReadBytes call for a contiguous channel, one
 * for each block touched in a blocked channel. The values arrive packed, without the gaps between
 * blocks.
 */
#include "util/binaryfiles/FileBlockRead.h"

#include <algorithm>

#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/ValueTypes.h"

namespace hx::util::file::bin {

void FileBlockRead::Read(const ChannelRecord& record, uint64_t first, uint64_t count,
                         void* buffer) {
  const uint64_t size = ElementSize(record.type);
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (!IsBlockMode(record)) {
    file_.ReadBytes(record.start + first * size, count * size, bytes);
    return;
  }
  // A zero valuesPerBlock would divide by zero below.
  if (record.valuesPerBlock == 0 ||
      record.blockOffset + record.valuesPerBlock * size > record.blockSize) {
    HX_FILE_THROW(kStatusInternal, u"Invalid block layout!");
  }
  // One request for the run of values inside each block.
  while (count > 0) {
    const uint64_t block = first / record.valuesPerBlock;
    const uint64_t inBlock = first % record.valuesPerBlock;
    // With 100 values per block, 50 values from index 80 are read as 20 from block 0 and 30 from
    // block 1.
    const uint64_t run = std::min(count, record.valuesPerBlock - inBlock);
    const uint64_t position =
        record.start + block * record.blockSize + record.blockOffset + inBlock * size;
    file_.ReadBytes(position, run * size, bytes);
    bytes += run * size, first += run, count -= run;
  }
}

}  // namespace hx::util::file::bin
