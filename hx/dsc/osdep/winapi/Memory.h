// COM task memory: the allocator that host and library share for texts and
// record lists, so that either side may free or grow the other's blocks.
#pragma once

#include <cstddef>

namespace hx::dsc::osdep::winapi {

// malloc. Keeps: null on failure; a request of 0 bytes still gives a block.
void* CoTaskMemAlloc(size_t bytes);

// realloc. Keeps: a null block allocates; 0 bytes frees the block and gives
// null; on failure null with the old block untouched.
void* CoTaskMemRealloc(void* block, size_t bytes);

// free. Keeps: a null block is ignored.
void CoTaskMemFree(void* block);

}  // namespace hx::dsc::osdep::winapi
