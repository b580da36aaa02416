#include "hx/dsc/osdep/winapi/Memory.h"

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

}  // namespace
}  // namespace hx::dsc::osdep::winapi
