/*
 * Separates blocked from contiguous records: with 8-byte values, a blockSize of 8 is contiguous,
 * 24 blocked.
 */
#include "util/binaryfiles/ChannelRecord.h"

#include "util/binaryfiles/ValueTypes.h"

namespace hx::util::file::bin {

bool IsBlockMode(const ChannelRecord& record) {
  return record.blockSize != 0 && record.blockSize != ElementSizeOrZero(record.type);
}

}  // namespace hx::util::file::bin
