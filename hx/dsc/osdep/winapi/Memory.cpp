/*
 * Serves small blocks from the C heap and large ones from the live system call table, so the two
 * kinds need their own free functions.
 */
#include "hx/dsc/osdep/winapi/Memory.h"

#include <cstdlib>

#include "hx/dsc/osdep/winapi/SystemCalls.h"

namespace hx::dsc::osdep::winapi {

void* CoTaskMemAlloc(size_t bytes) {
  // malloc(0) may return null, which a caller would take for exhausted memory.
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

void* AllocateLargeBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  return GetSystemCalls().mapAnonymous(bytes);
}

void FreeLargeBlock(void* block, size_t bytes) {
  if (block != nullptr) GetSystemCalls().munmap(block, bytes);
}

}  // namespace hx::dsc::osdep::winapi
