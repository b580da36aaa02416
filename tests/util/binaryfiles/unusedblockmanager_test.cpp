// UnusedBlockManager: first fit, extension at a position, merging of freed
// ranges, and a list left as it was when a call fails.
#include "util/binaryfiles/UnusedBlockManager.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/util/binaryfiles/support/FileErrors.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file::bin {

// For readable failures (found by argument-dependent lookup).
[[maybe_unused]] static void PrintTo(const FreeBlock& block, std::ostream* os) {
  *os << "(" << block.offset << ", " << block.size << ")";
}

namespace {

using Blocks = std::vector<FreeBlock>;

// Builds the starting list through AddFree itself, so the blocks given must not overlap, and two
// that touch would arrive as one.
UnusedBlockManager With(const Blocks& blocks) {
  UnusedBlockManager manager;
  for (const FreeBlock& block : blocks) manager.AddFree(block.offset, block.size);
  return manager;
}

// One call of AddFree: the list before it, the range added, whether it must be refused, and the
// list expected afterwards.
struct AddFreeCase {
  const char* label;
  Blocks before;
  FreeBlock added;
  bool overlaps;
  Blocks after;  // unchanged when the call fails
};

// A block covers the bytes from offset up to, but not including, offset + size. Ranges that merely
// touch are merged, ranges that share a byte are refused: (10, 10) between (0, 10) and (20, 10)
// joins both into (0, 30), while (5, 10) shares bytes 5 to 9 with (0, 10) and raises an error.
TEST(UnusedBlockManagerTest, AddFree) {
  const AddFreeCase cases[] = {
      {"fills the gap between two blocks", {{0, 10}, {20, 10}}, {10, 10}, false, {{0, 30}}},
      {"starts inside a block", {{0, 10}}, {5, 10}, true, {{0, 10}}},
      {"appended after the last", {{0, 10}}, {30, 5}, false, {{0, 10}, {30, 5}}},
      {"into an empty list", {}, {7, 3}, false, {{7, 3}}},
      {"inserted before the first", {{20, 5}}, {2, 3}, false, {{2, 3}, {20, 5}}},
      {"merged at the end of a block", {{0, 10}, {40, 5}}, {10, 5}, false, {{0, 15}, {40, 5}}},
      {"merged at the start of a block", {{0, 10}, {40, 5}}, {30, 10}, false, {{0, 10}, {30, 15}}},
      {"ends inside a block", {{20, 10}}, {15, 10}, true, {{20, 10}}},
      {"covers a block", {{20, 10}}, {15, 30}, true, {{20, 10}}},
      {"equals a block", {{20, 10}}, {20, 10}, true, {{20, 10}}},
      // Grows (0, 10) to (0, 25), which would overlap (20, 10): refused
      // before the first block is touched.
      {"grown block would overlap the next",
       {{0, 10}, {20, 10}},
       {10, 15},
       true,
       {{0, 10}, {20, 10}}},
      {"grown at the start, the next untouched",
       {{10, 5}, {20, 10}},
       {5, 5},
       false,
       {{5, 10}, {20, 10}}},
      {"empty range changes nothing", {{0, 10}}, {10, 0}, false, {{0, 10}}},
  };
  for (const AddFreeCase& c : cases) {
    SCOPED_TRACE(c.label);
    UnusedBlockManager manager = With(c.before);
    if (c.overlaps) {
      EXPECT_FILE_ERROR(manager.AddFree(c.added.offset, c.added.size), kStatusSeekFailed,
                        "Bloocks are overlapping!");
    } else {
      manager.AddFree(c.added.offset, c.added.size);
    }
    EXPECT_EQ(manager.GetBlocks(), c.after);
  }
}

// Allocation cuts from the front of the first block that is large enough. A request for 16 passes
// over (100, 8) and uses up (200, 16), which leaves the list; a request for 4 then takes (100, 4)
// and leaves (104, 4).
TEST(UnusedBlockManagerTest, AllocateIsFirstFitInFileOrder) {
  UnusedBlockManager manager = With({{100, 8}, {200, 16}});
  FreeBlock block{1, 1};
  EXPECT_TRUE(manager.Allocate(16, block));
  EXPECT_EQ(block, (FreeBlock{200, 16}));
  EXPECT_EQ(manager.GetBlocks(), (Blocks{{100, 8}}));
  EXPECT_TRUE(manager.Allocate(4, block));
  EXPECT_EQ(block, (FreeBlock{100, 4}));
  EXPECT_EQ(manager.GetBlocks(), (Blocks{{104, 4}}));
  EXPECT_FALSE(manager.Allocate(32, block));
  // The block still held (100, 4) from the call before, so the zeros show that a failed call
  // clears it.
  EXPECT_EQ(block, (FreeBlock{0, 0}));

  // A larger block met first wins over an exact fit further on.
  UnusedBlockManager second = With({{0, 50}, {100, 10}});
  EXPECT_TRUE(second.Allocate(10, block));
  EXPECT_EQ(block, (FreeBlock{0, 10}));
  EXPECT_EQ(second.GetBlocks(), (Blocks{{10, 40}, {100, 10}}));

  UnusedBlockManager empty;
  EXPECT_FALSE(empty.Allocate(1, block));
}

// position is a byte offset, while minimum, maximum and obtained count elements of elementSize
// bytes. obtained is compared only where result is true.
struct ExtendCase {
  const char* label;
  Blocks before;
  uint64_t position, minimum, maximum, elementSize;
  bool result;
  uint64_t obtained;
  Blocks after;
};

// An extension succeeds only where a free block starts exactly at the position, and takes as many
// whole elements as fit, up to the maximum. From (40, 20) with elements of 8 bytes it gets two: 16
// bytes go and (56, 4) stays. Position 48 lies inside (40, 24) but starts no block, so it fails.
// The huge minimum of 2^62 elements would be 2^65 bytes, which wraps to 0 in 64 bits and would
// seem to fit if it were simply multiplied out.
TEST(UnusedBlockManagerTest, ExtendAt) {
  const ExtendCase cases[] = {
      {"room for the maximum", {{40, 24}}, 40, 1, 2, 8, true, 2, {{56, 8}}},
      {"too small for the minimum", {{40, 24}}, 40, 4, 8, 8, false, 0, {{40, 24}}},
      {"exact fit of the minimum", {{40, 24}}, 40, 3, 5, 8, true, 3, {}},
      {"all of it below the maximum", {{40, 24}}, 40, 1, 10, 8, true, 3, {}},
      {"partial element left behind", {{40, 20}}, 40, 1, 10, 8, true, 2, {{56, 4}}},
      {"no block at the position", {{40, 24}}, 48, 1, 1, 8, false, 0, {{40, 24}}},
      {"position beyond every block", {{40, 24}}, 100, 1, 1, 8, false, 0, {{40, 24}}},
      {"the second block", {{0, 8}, {40, 24}}, 40, 1, 1, 8, true, 1, {{0, 8}, {48, 16}}},
      {"huge minimum",
       {{40, 24}},
       40,
       uint64_t{1} << 62,
       uint64_t{1} << 62,
       8,
       false,
       0,
       {{40, 24}}},
  };
  for (const ExtendCase& c : cases) {
    SCOPED_TRACE(c.label);
    UnusedBlockManager manager = With(c.before);
    uint64_t obtained = 0;
    EXPECT_EQ(manager.ExtendAt(c.position, c.minimum, c.maximum, c.elementSize, obtained),
              c.result);
    if (c.result) {
      EXPECT_EQ(obtained, c.obtained);
    }
    // Compared after a failure as well: an extension that falls short of the minimum must not use
    // up any bytes.
    EXPECT_EQ(manager.GetBlocks(), c.after);
  }
}

// A maximum below the minimum and an element size of 0 raise an error, unlike a mere lack of room,
// which returns false.
TEST(UnusedBlockManagerTest, ExtendAtRefusesBadParameters) {
  UnusedBlockManager manager = With({{40, 24}});
  uint64_t obtained = 0;
  EXPECT_FILE_ERROR(manager.ExtendAt(40, 3, 2, 8, obtained), kStatusInternal, "Parameter Range!");
  EXPECT_FILE_ERROR(manager.ExtendAt(40, 1, 2, 0, obtained), kStatusInternal, "Parameter Range!");
  EXPECT_EQ(manager.GetBlocks(), (Blocks{{40, 24}}));
}

// Random calls against a map of free bytes: the list always describes
// exactly the free bytes and keeps its invariants.
TEST(UnusedBlockManagerTest, RandomCallsAgreeWithAByteMap) {
  // A small space and ranges of at most 24 bytes make clashes and touching neighbours frequent.
  // The fixed seed repeats the same calls in every run, so a failing step can be found again.
  constexpr uint64_t kSpace = 512;
  std::mt19937_64 random(12345);
  UnusedBlockManager manager;
  std::vector<bool> free(kSpace, false);
  for (int step = 0; step < 20000; ++step) {
    SCOPED_TRACE(step);
    const uint64_t offset = random() % kSpace;
    const uint64_t size = 1 + random() % 24;
    switch (random() % 3) {
      case 0: {
        // Leaves the switch only: a range past the map's end is skipped, and the list is still
        // compared below.
        if (offset + size > kSpace) break;
        bool clash = false;
        for (uint64_t i = offset; i < offset + size; ++i) clash = clash || free[i];
        // After a refused call the map stays as it was, so the comparison below also shows that
        // the list did not change.
        if (clash) {
          EXPECT_THROW(manager.AddFree(offset, size), Exception);
        } else {
          manager.AddFree(offset, size);
          for (uint64_t i = offset; i < offset + size; ++i) free[i] = true;
        }
        break;
      }
      // Any free bytes are accepted here; the choice of the first fit has its own test above.
      case 1: {
        FreeBlock block;
        if (manager.Allocate(size, block)) {
          ASSERT_EQ(block.size, size);
          for (uint64_t i = block.offset; i < block.offset + size; ++i) {
            ASSERT_TRUE(free[i]);
            free[i] = false;
          }
        }
        break;
      }
      default: {
        uint64_t obtained = 0;
        const uint64_t element = 1 + random() % 4;
        const uint64_t minimum = random() % 3;
        // The maximum is the minimum plus 0 to 3 and an element has at least one byte, so neither
        // of the parameter errors tested above can arise.
        if (manager.ExtendAt(offset, minimum, minimum + random() % 4, element, obtained)) {
          // Touching blocks are merged, so the byte before a block's start is in use unless the
          // block starts the space.
          ASSERT_TRUE(offset == 0 || !free[offset - 1]);  // a block started there
          for (uint64_t i = offset; i < offset + obtained * element; ++i) {
            ASSERT_TRUE(free[i]);
            free[i] = false;
          }
        }
        break;
      }
    }
    // The list is exactly the map's runs of free bytes.
    Blocks runs;
    // A free byte that continues the last run lengthens it, any other starts a new one. Free bytes
    // 3, 4 and 7 give (3, 2) and (7, 1). Runs come out sorted and never touch, so the comparison
    // also checks order and merging.
    for (uint64_t i = 0; i < kSpace; ++i) {
      if (!free[i]) continue;
      if (!runs.empty() && runs.back().offset + runs.back().size == i) {
        ++runs.back().size;
      } else {
        runs.push_back({i, 1});
      }
    }
    ASSERT_EQ(manager.GetBlocks(), runs);
  }
}

}  // namespace
}  // namespace hx::util::file::bin
