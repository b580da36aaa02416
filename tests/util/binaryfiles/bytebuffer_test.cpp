// ByteBuffer: the retry rule (an eighth of the size, down to 1 byte) and the
// fill.
#include "util/binaryfiles/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/util/binaryfiles/support/FileErrors.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file {
namespace {

// Checks how ByteBuffer obtains its memory by handing it an allocator that refuses anything above
// a set limit and logs each size asked for. Both the limit and the log are globals, because the
// allocator is passed as a plain function, so each table row must reset them before it builds a
// buffer. The second test uses the default allocator and moves the buffer.
std::vector<size_t> g_requests;
size_t g_largestGranted = 0;

// Grants requests up to g_largestGranted bytes and records them all.
void* LimitedAllocate(size_t size) {
  g_requests.push_back(size);
  return size <= g_largestGranted ? std::malloc(size) : nullptr;
}

struct RetryCase {
  const char* label;
  bool retry;
  uint32_t size;
  size_t largestGranted;
  // Sizes in the order asked: 100000 / 8 is 12500, and 12500 / 8 drops its remainder to give 1562.
  std::vector<size_t> requests;
  uint32_t obtained;  // 0: the buffer cannot be made
};

TEST(ByteBufferTest, RetryRule) {
  const RetryCase cases[] = {
      {"granted at once", true, 1000, 5000, {1000}, 1000},
      {"an eighth at a time", true, 100000, 2000, {100000, 12500, 1562}, 1562},
      {"sizes below 8 go to 1", true, 7, 1, {7, 1}, 1},
      {"nothing granted", true, 100, 0, {100, 12, 1}, 0},
      {"no retry", false, 100000, 2000, {100000}, 0},
      {"size 0 asks for nothing", true, 0, 0, {}, 0},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.label);
    g_requests.clear();
    g_largestGranted = c.largestGranted;
    // An obtained size of 0 stands for failure only when something was asked for; size 0 gives an
    // empty buffer without any request.
    if (c.obtained == 0 && c.size != 0) {
      EXPECT_FILE_ERROR(ByteBuffer(c.retry, c.size, 0, LimitedAllocate), kStatusOutOfMemory,
                        "Unable to allocate memory for block mode operation!");
    } else {
      ByteBuffer buffer(c.retry, c.size, 0xA5, LimitedAllocate);
      EXPECT_EQ(buffer.GetSize(), c.obtained);
      for (uint32_t i = 0; i < buffer.GetSize(); ++i) ASSERT_EQ(*buffer.At(i), 0xA5) << i;
    }
    EXPECT_EQ(g_requests, c.requests);
  }
}

TEST(ByteBufferTest, DefaultAllocatorAndMove) {
  ByteBuffer buffer(false, 64, 7);
  ASSERT_EQ(buffer.GetSize(), 64u);
  EXPECT_EQ(*buffer.At(63), 7);
  ByteBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.GetSize(), 64u);
  EXPECT_EQ(*moved.At(0), 7);
}

}  // namespace
}  // namespace hx::util::file
