// The table of system calls: the live table is the real one until a guard
// replaces it, guards nest and restore what they found, and the stand-ins
// really go through the live table.
#include "hx/dsc/osdep/winapi/SystemCalls.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cerrno>

#include "hx/dsc/osdep/winapi/Error.h"
#include "hx/dsc/osdep/winapi/File.h"

namespace hx::dsc::osdep::winapi {
namespace {

int g_opens = 0;

int CountingOpen(const char* path, int flags, uint32_t mode) {
  ++g_opens;
  return RealSystemCalls().open(path, flags, mode);
}

int RefusingOpen(const char*, int, uint32_t) {
  errno = EMFILE;
  return -1;
}

TEST(SystemCallsTest, LiveTableIsTheRealOneWithoutOverride) {
  EXPECT_EQ(&GetSystemCalls(), &RealSystemCalls());
}

TEST(SystemCallsTest, EveryEntryOfTheRealTableIsSet) {
  const SystemCalls& real = RealSystemCalls();
  const auto* entries = reinterpret_cast<void* const*>(&real);
  for (size_t i = 0; i < sizeof(SystemCalls) / sizeof(void*); ++i) {
    EXPECT_NE(entries[i], nullptr) << "entry " << i;
  }
}

// The processors counted are those the calling thread may run on, not all
// the machine's.
TEST(SystemCallsTest, UsableProcessorsFollowTheAffinity) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(RealSystemCalls().usableProcessors(), CPU_COUNT(&before));
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(RealSystemCalls().usableProcessors(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

TEST(SystemCallsTest, GuardsNestAndRestoreWhatTheyFound) {
  SystemCalls counting = GetSystemCalls();
  counting.open = CountingOpen;
  {
    SystemCallsOverride outer(counting);
    EXPECT_EQ(GetSystemCalls().open, &CountingOpen);
    SystemCalls refusing = GetSystemCalls();
    refusing.open = RefusingOpen;
    {
      SystemCallsOverride inner(refusing);
      EXPECT_EQ(GetSystemCalls().open, &RefusingOpen);
      // The entries the inner fake left alone are still the outer ones.
      EXPECT_EQ(GetSystemCalls().read, RealSystemCalls().read);
    }
    EXPECT_EQ(GetSystemCalls().open, &CountingOpen);
  }
  EXPECT_EQ(&GetSystemCalls(), &RealSystemCalls());
}

TEST(SystemCallsTest, StandInsGoThroughTheLiveTable) {
  SystemCalls refusing = GetSystemCalls();
  refusing.open = RefusingOpen;
  SystemCallsOverride guard(refusing);
  const HANDLE handle =
      CreateFileW(u"/dev/null", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
