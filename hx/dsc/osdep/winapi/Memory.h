// COM task memory: the allocator that host and library share for texts and
// record lists, so that either side may free or grow the other's blocks.
// And large blocks of the library's own, straight from the system.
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

// A block of `bytes` zero bytes mapped from the system rather than taken
// from the heap (VirtualAlloc's committed read-write memory): pages are made
// when first touched and go back to the system when the block is freed.
// Ordinary pages: huge pages would take fewer faults, but a huge page the
// system has to assemble or zero afresh (after other programs freed their
// memory in small pieces, or a virtual machine's host took it back) costs
// far more than the small pages it replaces, most of all on one thread.
// Null when refused or for 0 bytes.
void* AllocateLargeBlock(size_t bytes);

// Gives back a block of AllocateLargeBlock with the size it was asked for.
// A null block is ignored.
void FreeLargeBlock(void* block, size_t bytes);

}  // namespace hx::dsc::osdep::winapi
