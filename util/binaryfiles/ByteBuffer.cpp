/*
 * Obtains a heap block, shrinking the request on failure if allowed, and fills it. With retry the
 * result may be smaller than asked, so callers must go by GetSize.
 */
#include "util/binaryfiles/ByteBuffer.h"

#include <cstdlib>
#include <cstring>

#include "util/binaryfiles/Exception.h"

namespace hx::util::file {
namespace {

void* HeapAllocate(size_t size) {
  return std::malloc(size);
}

}  // namespace

void ByteBuffer::Free::operator()(uint8_t* bytes) const {
  std::free(bytes);
}

ByteBuffer::ByteBuffer(bool retry, uint32_t size, uint8_t fill, Allocator allocate) {
  if (size == 0) return;
  if (allocate == nullptr) allocate = HeapAllocate;
  uint32_t request = size;
  for (;;) {
    bytes_.reset(static_cast<uint8_t*>(allocate(request)));
    if (bytes_ != nullptr) break;
    if (!retry || request == 1) {
      HX_FILE_THROW(kStatusOutOfMemory, u"Unable to allocate memory for block mode operation!");
    }
    // The maximum with 1 keeps the request from reaching 0: 100 goes to 12, then 1, then the throw
    // above.
    request = request / 8 > 0 ? request / 8 : 1;
  }
  size_ = request;
  std::memset(bytes_.get(), fill, size_);
}

}  // namespace hx::util::file
