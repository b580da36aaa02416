/*
 * Gives the bytes per value for each type code and reverses values in place. The switch in
 * ElementSizeOrZero is the single source: ElementSize throws where it yields 0, and
 * IsFixedSizeType turns it into a yes or no.
 */
#include "util/binaryfiles/ValueTypes.h"

#include <algorithm>

#include "util/binaryfiles/Exception.h"

namespace hx::util::file::bin {

uint64_t ElementSizeOrZero(uint32_t type) {
  switch (type) {
    case kTypeInt8:
    case kTypeUInt8:
      return 1;
    case kTypeInt16:
    case kTypeUInt16:
      return 2;
    case kTypeInt32:
    case kTypeUInt32:
    case kTypeFloat:
      return 4;
    case kTypeInt64:
    case kTypeUInt64:
    case kTypeDouble:
      return 8;
    case kTypeTimeStamp:
      return 16;
    default:
      return 0;
  }
}

uint64_t ElementSize(uint32_t type) {
  const uint64_t size = ElementSizeOrZero(type);
  if (size == 0) HX_FILE_THROW(kStatusUnknownType, u"Data type unknown at this method!");
  return size;
}

bool IsFixedSizeType(uint32_t type) {
  return ElementSizeOrZero(type) != 0;
}

void ReverseValueBytes(void* values, uint64_t count, uint64_t elementSize) {
  if (elementSize < 2) return;
  auto* bytes = static_cast<uint8_t*>(values);
  for (uint64_t i = 0; i < count; ++i, bytes += elementSize) {
    // The bytes 1 2 3 4 become 4 3 2 1, and a second call restores them; a 16-byte time stamp is
    // reversed as one unit.
    std::reverse(bytes, bytes + elementSize);
  }
}

}  // namespace hx::util::file::bin
