/*
 * Keeps a sorted list of free ranges that is searched linearly from the front. Allocate and
 * ExtendAt cut bytes off the beginning of a block, which leaves the order intact, and AddFree puts
 * ranges back, joining neighbours so that no two blocks touch. Nothing here locks.
 */
#include "util/binaryfiles/UnusedBlockManager.h"

#include <algorithm>

#include "util/binaryfiles/Exception.h"

namespace hx::util::file::bin {
namespace {

uint64_t End(const FreeBlock& block) {
  return block.offset + block.size;
}

bool Overlap(uint64_t offset, uint64_t size, const FreeBlock& block) {
  // Ranges exclude their end, so 0 to 10 and 10 to 20 touch without overlapping.
  return offset < End(block) && block.offset < offset + size;
}

[[noreturn]] void ThrowOverlap() {
  HX_FILE_THROW(kStatusSeekFailed, u"Bloocks are overlapping!");
}

}  // namespace

// A size of 0 succeeds on a list that is not empty, giving an empty block at the first offset and
// changing nothing.
bool UnusedBlockManager::Allocate(uint64_t size, FreeBlock& block) {
  block = FreeBlock{};
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if (it->size < size) continue;
    if (it->size == size) {
      block = *it;
      blocks_.erase(it);
    } else {
      block = FreeBlock{it->offset, size};
      it->offset += size;
      it->size -= size;
    }
    return true;
  }
  return false;
}

bool UnusedBlockManager::ExtendAt(uint64_t position, uint64_t minimum, uint64_t maximum,
                                  uint64_t elementSize, uint64_t& obtained) {
  if (minimum > maximum || elementSize == 0) {
    HX_FILE_THROW(kStatusInternal, u"Parameter Range!");
  }
  auto it = blocks_.begin();
  while (it != blocks_.end() && it->offset < position) ++it;
  if (it == blocks_.end() || it->offset != position) return false;

  // A minimum whose byte size does not fit 64 bits cannot fit any block.
  if (minimum > it->size / elementSize + 1) return false;
  // The test above keeps this product from overflowing but lets one element too many pass: 20
  // bytes of 8-byte elements admit a minimum of 3, and its 24 bytes are refused below.
  const uint64_t needed = elementSize * minimum;
  if (needed >= it->size) {
    if (needed != it->size) return false;
    obtained = minimum;
    blocks_.erase(it);
    return true;
  }
  // For 100 bytes, elements of 8, minimum 5 and maximum 10: 40 are needed, 7 more elements would
  // fit, 5 are allowed, so 80 bytes go and 20 stay free.
  const uint64_t extra = (it->size - needed) / elementSize;
  obtained = minimum + std::min(extra, maximum - minimum);
  const uint64_t taken = obtained * elementSize;
  if (taken == it->size) {
    blocks_.erase(it);
  } else {
    it->offset += taken;
    it->size -= taken;
  }
  return true;
}

void UnusedBlockManager::AddFree(uint64_t offset, uint64_t size) {
  if (size == 0) return;
  // A sum that wraps around would defeat the overlap tests below.
  if (offset + size < offset) ThrowOverlap();  // a range beyond every file position
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if (Overlap(offset, size, *it)) ThrowOverlap();
    const bool after = offset == End(*it);
    const bool before = offset + size == it->offset;
    if (after || before) {
      FreeBlock grown =
          after ? FreeBlock{it->offset, it->size + size} : FreeBlock{offset, it->size + size};
      // The successor is tested against the grown block before anything
      // changes, so that a failure leaves the list as it was.
      const auto next = it + 1;
      // Adding 10 to 20 between blocks 0 to 10 and 20 to 30 grows the first to 20, which reaches
      // the second, leaving one block 0 to 30.
      const bool merge = next != blocks_.end() && End(grown) >= next->offset;
      if (merge) {
        if (Overlap(next->offset, next->size, grown)) ThrowOverlap();
        grown.size += next->size;
      }
      *it = grown;
      if (merge) blocks_.erase(next);
      return;
    }
    // No earlier block touches the range, so inserting before the first later one keeps the order.
    if (it->offset > offset) {
      blocks_.insert(it, FreeBlock{offset, size});
      return;
    }
  }
  blocks_.push_back(FreeBlock{offset, size});
}

uint64_t UnusedBlockManager::GetFreeBytes() const {
  uint64_t total = 0;
  for (const FreeBlock& block : blocks_) total += block.size;
  return total;
}

}  // namespace hx::util::file::bin
