#include "hx/dsc/osdep/winapi/Memory.h"

#include <cstdlib>

namespace hx::dsc::osdep::winapi {

void* CoTaskMemAlloc(size_t bytes) {
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* CoTaskMemRealloc(void* block, size_t bytes) {
  // realloc(p, 0) is implementation-defined; Windows frees and answers null.
  if (bytes == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, bytes);
}

void CoTaskMemFree(void* block) {
  std::free(block);
}

}  // namespace hx::dsc::osdep::winapi
