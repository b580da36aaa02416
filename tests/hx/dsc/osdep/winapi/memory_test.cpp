/*
 * Checks two allocators: the task allocator, whose blocks must be interchangeable with those of
 * malloc and free, and the large-block allocator, which gets its memory through the table of
 * system calls. The first tests run on real memory. The last one puts fake mapAnonymous and munmap
 * entries into the table through a guard, and the fakes leave the lengths they were given in
 * g_mapping for the test to compare.
 */
#include "hx/dsc/osdep/winapi/Memory.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace hx::dsc::osdep::winapi {
namespace {

TEST(TaskMemory, ZeroByteRequestStillGivesABlock) {
  void* block = CoTaskMemAlloc(0);
  ASSERT_NE(block, nullptr);
  CoTaskMemFree(block);
}

TEST(TaskMemory, ReallocKeepsContentAndNullAllocates) {
  char* block = static_cast<char*>(CoTaskMemRealloc(nullptr, 4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abc", 4);
  // Growing from 4 bytes to 1 MiB will hardly fit in place, so the text has to survive a move.
  block = static_cast<char*>(CoTaskMemRealloc(block, 1 << 20));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abc");
  EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr);  // freed
}

TEST(TaskMemory, SharesTheCHeapWithTheHost) {
  // The host frees the library's blocks with free() and hands over its own
  // malloc blocks; both directions must work.
  void* ours = CoTaskMemAlloc(16);
  std::free(ours);
  void* theirs = std::malloc(16);
  theirs = CoTaskMemRealloc(theirs, 64);
  ASSERT_NE(theirs, nullptr);
  CoTaskMemFree(theirs);
  CoTaskMemFree(nullptr);
}

TEST(LargeBlock, GivesZeroedWritableMemoryOfEverySize) {
  for (const size_t bytes : {size_t{1}, size_t{4096}, size_t{3} << 20}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[bytes - 1], 0);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes / 2], 0xA5);
    FreeLargeBlock(block, bytes);
  }
  EXPECT_EQ(AllocateLargeBlock(0), nullptr);
  FreeLargeBlock(nullptr, 16);
}

// What the fake system calls saw.
struct Mapping {
  size_t mapped = 0;
  size_t unmapped = 0;
};
Mapping g_mapping;
alignas(4096) unsigned char g_region[8192];

TEST(LargeBlock, GoesThroughTheSystemCallsAndTakesARefusalAsNull) {
  SystemCalls fake = GetSystemCalls();
  // Captureless, because a table entry is a plain function pointer; that is why the record and the
  // region are globals.
  fake.mapAnonymous = [](size_t length) -> void* {
    g_mapping.mapped = length;
    return length <= sizeof g_region ? g_region : nullptr;
  };
  fake.munmap = [](void*, size_t length) {
    g_mapping.unmapped = length;
    return 0;
  };
  const SystemCallsOverride guard(fake);
  g_mapping = {};
  EXPECT_EQ(AllocateLargeBlock(100), g_region);
  FreeLargeBlock(g_region, 100);
  EXPECT_EQ(g_mapping.mapped, 100u);
  EXPECT_EQ(g_mapping.unmapped, 100u);
  // 8193 bytes is one more than g_region holds, so the fake answers null and the allocator has to
  // pass that on.
  EXPECT_EQ(AllocateLargeBlock(sizeof g_region + 1), nullptr);
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
