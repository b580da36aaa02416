// What a binary channel file reports of its free list and its operations.
#pragma once

#include <cstdint>

namespace hx::util::file::bin {

struct Statistics {
  // Free list, as it is now.
  uint64_t freeBlocks = 0;
  uint64_t freeBytes = 0;
  // Operations since creation or the last reset.
  uint64_t placedInFreeBlock = 0;   // new channel areas taken from the free list
  uint64_t placedAtEnd = 0;         // new channel areas appended to the file
  uint64_t grownInCapacity = 0;     // growths within the capacity
  uint64_t grownIntoFreeBlock = 0;  // in place, from the free block that follows
  uint64_t grownAtEnd = 0;          // in place, extending the file
  uint64_t movedToFreeBlock = 0;    // moves into a free block
  uint64_t movedToEnd = 0;          // moves to the end of the file
  uint64_t shrunk = 0;
  uint64_t bytesCopied = 0;
};

}  // namespace hx::util::file::bin
