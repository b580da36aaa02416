// The free byte ranges of a binary channel file, in memory only: ascending,
// never overlapping, never touching (touching ranges are merged), none empty.
// The file's last bytes may be free without the list knowing it.
#pragma once

#include <cstdint>
#include <vector>

namespace hx::util::file::bin {

struct FreeBlock {
  uint64_t offset = 0;  // file position of the first free byte
  uint64_t size = 0;    // number of free bytes

  friend bool operator==(const FreeBlock&, const FreeBlock&) = default;
};

class UnusedBlockManager {
 public:
  // First fit in file order: takes size bytes from the beginning of the first
  // block that is large enough (an exact fit further on is not preferred).
  // False, with block (0, 0), when none is.
  bool Allocate(uint64_t size, FreeBlock& block);

  // Takes whole elements from the block that starts exactly at position: at
  // least minimum, at most maximum. False when there is no such block or it
  // is too small. minimum above maximum or an element size of 0: -21
  // "Parameter Range!".
  bool ExtendAt(uint64_t position, uint64_t minimum, uint64_t maximum, uint64_t elementSize,
                uint64_t& obtained);

  // Gives a range back, merging it with the blocks it touches. A range that
  // overlaps a block: -18 "Bloocks are overlapping!", the list unchanged.
  // An empty range changes nothing.
  void AddFree(uint64_t offset, uint64_t size);

  void Clear() { blocks_.clear(); }

  const std::vector<FreeBlock>& GetBlocks() const { return blocks_; }
  uint64_t GetFreeBytes() const;

 private:
  std::vector<FreeBlock> blocks_;
};

}  // namespace hx::util::file::bin
