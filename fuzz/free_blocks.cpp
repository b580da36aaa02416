// Sequences of Allocate, ExtendAt and AddFree on the free-block manager,
// each checked against a map of free bytes: the results, the refusals with
// their statuses (a refused call leaves the list unchanged) and the list,
// which must always be the runs of free bytes of the map.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/UnusedBlockManager.h"

namespace {

using hx::util::file::bin::FreeBlock;
using hx::util::file::bin::UnusedBlockManager;

constexpr uint64_t kSpace = 4096;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "free-block manager differs from the model: %s\n", what);
    std::abort();
  }
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return position_ < size_; }
  // Joins two bytes, the high one first, or takes what is left: 0x01 0x02 is 258, which under a
  // bound of 64 gives 2. The bound must not be 0, since nothing guards the division.
  uint64_t Take(uint64_t below) {
    uint64_t value = 0;
    for (int i = 0; i < 2 && position_ < size_; ++i) value = value << 8 | data_[position_++];
    return value % below;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Gives the free bytes as runs in rising order, with touching bytes joined: bytes 3, 4, 5 and 8
// become {3, 3} and {8, 1}. Comparing the manager's list with this also requires it to merge
// neighbours and keep them sorted.
std::vector<FreeBlock> Runs(const std::vector<bool>& free) {
  std::vector<FreeBlock> runs;
  for (uint64_t i = 0; i < free.size(); ++i) {
    if (!free[i]) continue;
    if (!runs.empty() && runs.back().offset + runs.back().size == i) {
      ++runs.back().size;
    } else {
      runs.push_back({i, 1});
    }
  }
  return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  UnusedBlockManager manager;
  // The highest offset is 4095 and the longest block 1024, so no block ends beyond 5119, within
  // the 5121 entries.
  std::vector<bool> free(kSpace + kSpace / 4 + 1, false);
  for (int steps = 0; in.More() && steps < 1000; ++steps) {
    const uint64_t operation = in.Take(3);
    if (operation == 0) {
      const uint64_t offset = in.Take(kSpace);
      const uint64_t length = 1 + in.Take(kSpace / 4);
      const bool overlaps = std::any_of(free.begin() + offset, free.begin() + offset + length,
                                        [](bool b) { return b; });
      int32_t status = 0;
      try {
        manager.AddFree(offset, length);
      } catch (const hx::util::file::Exception& e) {
        status = e.GetStatus();
      }
      // One byte that is already free is enough for a refusal. The map is then left as it was, and
      // the list check at the end of the step shows whether the manager's list was too.
      Check(status == (overlaps ? -18 : 0), "AddFree");
      if (!overlaps) std::fill(free.begin() + offset, free.begin() + offset + length, true);
    } else if (operation == 1) {
      const uint64_t length = in.Take(kSpace / 4);
      // Starts with a value other than {0, 0}, so that a failed Allocate has to clear the block
      // itself.
      FreeBlock block{1, 1};
      const bool taken = manager.Allocate(length, block);
      const std::vector<FreeBlock> runs = Runs(free);
      // The first run that is long enough wins, not the tightest: with {0, 4}, {10, 8} and {30,
      // 6}, a length of 6 takes {10, 6} and leaves {16, 2}. A length of 0 succeeds whenever a run
      // exists and takes nothing.
      const auto fit = std::find_if(runs.begin(), runs.end(),
                                    [&](const FreeBlock& r) { return r.size >= length; });
      Check(taken == (fit != runs.end()), "Allocate result");
      if (taken) {
        Check(block == FreeBlock{fit->offset, length}, "Allocate block");
        std::fill(free.begin() + fit->offset, free.begin() + fit->offset + length, false);
      } else {
        Check(block == FreeBlock{0, 0}, "Allocate empty block");
      }
    } else {
      const uint64_t position = in.Take(kSpace);
      const uint64_t minimum = in.Take(64);
      const uint64_t maximum = in.Take(64);
      const uint64_t elementSize = in.Take(17);
      uint64_t obtained = 0xDEAD;
      int32_t status = 0;
      bool extended = false;
      try {
        extended = manager.ExtendAt(position, minimum, maximum, elementSize, obtained);
      } catch (const hx::util::file::Exception& e) {
        status = e.GetStatus();
      }
      if (minimum > maximum || elementSize == 0) {
        Check(status == -21, "ExtendAt refusal");
      } else {
        Check(status == 0, "ExtendAt status");
        const std::vector<FreeBlock> runs = Runs(free);
        // Only a run that begins exactly at position can extend; a position inside a run gives no
        // extension.
        const auto at = std::find_if(runs.begin(), runs.end(),
                                     [&](const FreeBlock& r) { return r.offset == position; });
        bool expected = false;
        uint64_t take = 0;
        if (at != runs.end()) {
          const uint64_t needed = elementSize * minimum;
          // The minimum must fit whole. If it fills the run exactly, nothing more can be taken; if
          // it needs more than the run has, the call must return false.
          if (needed >= at->size) {
            expected = needed == at->size;
            take = minimum;
          } else {
            expected = true;
            // Beyond the minimum, whole elements are added up to the maximum. For a run of 50,
            // elements of 8, minimum 2 and maximum 10, 16 bytes are needed, the other 34 hold 4
            // more, and 6 are taken, leaving 2 bytes free.
            take = minimum + std::min((at->size - needed) / elementSize, maximum - minimum);
          }
        }
        Check(extended == expected, "ExtendAt result");
        if (expected) {
          Check(obtained == take, "ExtendAt obtained");
          std::fill(free.begin() + position, free.begin() + position + take * elementSize, false);
        }
      }
    }
    Check(manager.GetBlocks() == Runs(free), "block list");
  }
  return 0;
}
