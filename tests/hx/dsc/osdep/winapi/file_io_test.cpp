// ReadFile, WriteFile and the other handle functions on POSIX: whole counts
// through short transfers and interruptions, real errors as Windows numbers,
// 64-bit positions through the split low/high interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "hx/dsc/osdep/winapi/Error.h"
#include "hx/dsc/osdep/winapi/File.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "tests/support/ScratchFolder.h"

namespace hx::dsc::osdep::winapi {
namespace {

namespace fs = std::filesystem;

// What the scripted calls do; reset by each test.
struct Script {
  int calls = 0;
  size_t maxPerCall = 0;   // cut every transfer to this many bytes (0: no cut)
  int interruptEvery = 0;  // every n-th call fails with EINTR
  int failAtCall = 0;      // this call fails with failErrno
  int failErrno = 0;
  bool returnZero = false;  // transfers move nothing
};
// Global because the scripted functions have the plain signatures of read and write, with no
// argument that could carry state.
Script g_script;

// Decides the fate of one call; -1 (errno set) or the count to pass on.
int64_t Scripted(size_t& count) {
  // Counted before the checks, so the first call is number 1 and a failAtCall of 0 matches no
  // call.
  ++g_script.calls;
  if (g_script.failAtCall == g_script.calls) {
    errno = g_script.failErrno;
    return -1;
  }
  // With interruptEvery 5, calls 5, 10, 15 and so on fail and move nothing. A planned failure on
  // the same call wins, as it is tested first.
  if (g_script.interruptEvery != 0 && g_script.calls % g_script.interruptEvery == 0) {
    errno = EINTR;
    return -1;
  }
  // To a read this looks like the end of the file, to a write like a device that takes nothing.
  if (g_script.returnZero) return 0;
  // The cut reaches the caller through the reference.
  if (g_script.maxPerCall != 0 && count > g_script.maxPerCall) count = g_script.maxPerCall;
  // Any positive value means go ahead; it is not a number of bytes.
  return 1;
}

int64_t ScriptedRead(int fd, void* buffer, size_t count) {
  const int64_t fate = Scripted(count);
  // Goes to the real calls directly, since the table in force during a test leads back to this
  // function.
  return fate <= 0 ? fate : RealSystemCalls().read(fd, buffer, count);
}

int64_t ScriptedWrite(int fd, const void* buffer, size_t count) {
  const int64_t fate = Scripted(count);
  return fate <= 0 ? fate : RealSystemCalls().write(fd, buffer, count);
}

int FailingFsync(int) {
  errno = EIO;
  return -1;
}

// The descriptor is gone although the call reports an interruption, so a second close could hit a
// number already in use for another file. errno is set last because the real close may change it.
int ClosingThenInterrupted(int fd) {
  RealSystemCalls().close(fd);
  errno = EINTR;
  return -1;
}

// Leaves the descriptor open, unlike the function above.
int FailingClose(int) {
  errno = EBADF;
  return -1;
}

// Owns at most one open handle, in handle_, which TearDown closes before the scratch folder object
// is destroyed. A test that closes the handle itself and opens no other must set handle_ back to
// INVALID_HANDLE_VALUE, or it is closed a second time.
class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override { g_script = Script{}; }
  void TearDown() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  fs::path Path(const char* name) const { return dir_ / name; }

  // Opens name for reading and writing, created with content.
  HANDLE OpenWith(const char* name, const std::string& content) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // CreateFileW opens the file.
    std::ofstream(Path(name), std::ios::binary) << content;
    handle_ = CreateFileW(Path(name).u16string().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    // Not an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    return handle_;
  }

  // Reads through a standard stream, so the result does not depend on the ReadFile under test.
  std::string Content(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static SystemCalls Scripting() {
    // Starts from the table in force, so every call other than read and write keeps its behavior.
    SystemCalls table = GetSystemCalls();
    table.read = ScriptedRead;
    table.write = ScriptedWrite;
    return table;
  }

  // Must be declared before dir_, which is initialized from it.
  psm::test::ScratchFolder scratch_{"hx-file-io"};
  const fs::path dir_ = scratch_.Path();
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The letters repeat after 26 bytes, so a piece that is lost, doubled or misplaced shows up unless
// the shift is a multiple of 26.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST_F(FileIoTest, ReadMovesTheWholeCountThroughShortReadsAndInterruptions) {
  const std::string content = Pattern(1000);
  const HANDLE file = OpenWith("r.bin", content);
  g_script.maxPerCall = 7;
  g_script.interruptEvery = 5;
  SystemCallsOverride guard(Scripting());
  std::string buffer(1000, '\0');
  uint32_t read = 0;
  ASSERT_TRUE(ReadFile(file, buffer.data(), 1000, &read, nullptr));
  EXPECT_EQ(read, 1000u);
  EXPECT_EQ(buffer, content);
  // At 7 bytes a call, 142 calls move 994 bytes and one more moves the last 6; the interrupted
  // calls come on top. More than 142 calls therefore shows that the script really was in the path.
  EXPECT_GT(g_script.calls, 1000 / 7);
}

TEST_F(FileIoTest, ReadIsShortOnlyAtTheEndOfTheFile) {
  const HANDLE file = OpenWith("end.bin", "0123456789");
  // The ten bytes arrive as 3, 3, 3 and 1, so a short transfer alone must not be taken for the
  // end.
  g_script.maxPerCall = 3;
  SystemCallsOverride guard(Scripting());
  char buffer[100];
  uint32_t read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 10u);
  // At the end of the file the call still succeeds and reports 0 bytes.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
}

TEST_F(FileIoTest, ReadAtAnOffsetLeavesTheFilePointerAndStopsAtTheEnd) {
  const std::string content = Pattern(100);
  const HANDLE file = OpenWith("at.bin", content);
  char buffer[100];
  uint32_t read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, 10, &read, nullptr));  // the pointer at 10
  struct Case {
    uint64_t offset;
    uint32_t count;
    uint32_t moved;
  };
  // Offset 95 leaves 5 of the 100 bytes, and offset 100 leaves none. 1 << 33 splits into low 0 and
  // high 2: if the high part were dropped, the read would start at 0 and move 4 bytes.
  for (const Case c : {Case{0, 5, 5}, Case{95, 10, 5}, Case{100, 4, 0}, Case{1ull << 33, 4, 0}}) {
    OVERLAPPED at;
    at.Offset = static_cast<uint32_t>(c.offset);
    at.OffsetHigh = static_cast<uint32_t>(c.offset >> 32);
    ASSERT_TRUE(ReadFile(file, buffer, c.count, &read, &at)) << c.offset;
    EXPECT_EQ(read, c.moved) << c.offset;
    // The offset is limited to 100 because substr throws for a start beyond the end of the string.
    EXPECT_EQ(std::string(buffer, read), content.substr(std::min<uint64_t>(c.offset, 100), read));
  }
  // Continues at 10, where the first read stopped, so the reads at an offset did not move the
  // pointer.
  ASSERT_TRUE(ReadFile(file, buffer, 5, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), content.substr(10, 5));
  OVERLAPPED negative;
  // The top bit of the high part makes the offset negative as a signed 64-bit number.
  negative.OffsetHigh = 0x80000000u;
  EXPECT_FALSE(ReadFile(file, buffer, 4, &read, &negative));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
}

TEST_F(FileIoTest, ReadErrorReportsWhatWasMovedAndTheWindowsNumber) {
  const HANDLE file = OpenWith("err.bin", Pattern(100));
  g_script.maxPerCall = 10;
  g_script.failAtCall = 3;
  g_script.failErrno = EIO;
  SystemCallsOverride guard(Scripting());
  char buffer[100];
  uint32_t read = 0;
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  // Calls 1 and 2 move 10 bytes each and call 3 fails. The 20 bytes are reported although the
  // function returns false.
  EXPECT_EQ(read, 20u);
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
}

TEST_F(FileIoTest, WriteMovesTheWholeCountThroughShortWritesAndInterruptions) {
  const HANDLE file = OpenWith("w.bin", "");
  const std::string content = Pattern(5000);
  // Five writes of 999 bytes make 4995 and a sixth takes the last 5; with each second call
  // interrupted, that needs 11 calls.
  g_script.maxPerCall = 999;
  g_script.interruptEvery = 2;
  {
    SystemCallsOverride guard(Scripting());
    uint32_t written = 0;
    ASSERT_TRUE(WriteFile(file, content.data(), 5000, &written, nullptr));
    EXPECT_EQ(written, 5000u);
  }
  // The handle is still open, so the bytes must have reached the file without waiting for a close.
  EXPECT_EQ(Content("w.bin"), content);
}

TEST_F(FileIoTest, WriteFailures) {
  struct Case {
    const char* label;
    int failErrno;
    bool returnZero;
    uint32_t error;
  };
  // In the last row write returns 0 and sets no errno; this has to end as a full disk and not in
  // an endless retry.
  const Case cases[] = {
      {"no space", ENOSPC, false, ERROR_DISK_FULL},
      {"too large", EFBIG, false, ERROR_FILE_TOO_LARGE},
      {"device error", EIO, false, ERROR_IO_DEVICE},
      {"nothing taken", 0, true, ERROR_DISK_FULL},
  };
  const HANDLE file = OpenWith("wf.bin", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The call counter must start again for each row, or failAtCall 2 would not match.
    g_script = Script{};
    g_script.maxPerCall = 4;
    g_script.failAtCall = c.returnZero ? 0 : 2;
    g_script.failErrno = c.failErrno;
    g_script.returnZero = c.returnZero;
    SystemCallsOverride guard(Scripting());
    // Starts at 99 to show that the count is written even when nothing was moved.
    uint32_t written = 99;
    EXPECT_FALSE(WriteFile(file, "0123456789", 10, &written, nullptr));
    // The first call takes 4 bytes and the second fails, unless no call takes anything.
    EXPECT_EQ(written, c.returnZero ? 0u : 4u);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FileIoTest, InvalidHandleIsRefusedEverywhere) {
  const HANDLE bad = INVALID_HANDLE_VALUE;
  char buffer[4];
  uint32_t moved = 0;
  int64_t value = 0;
  EXPECT_FALSE(ReadFile(bad, buffer, 4, &moved, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WriteFile(bad, buffer, 4, &moved, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // This function and GetFileSize signal failure with a reserved result value, not with false.
  EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetFileSizeEx(bad, &value));
  EXPECT_FALSE(SetEndOfFile(bad));
  EXPECT_FALSE(FlushFileBuffers(bad));
  EXPECT_FALSE(CloseHandle(bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ReOpenFile(bad, GENERIC_WRITE, 0, FILE_FLAG_NO_BUFFERING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileIoTest, AReopenedHandleWritesTheSameFileAlsoPastTheCache) {
  const HANDLE first = OpenWith("again.bin", std::string(8192, 'a'));
  bool direct = false;
  for (const uint32_t flags : {0u, FILE_FLAG_NO_BUFFERING}) {
    // The first handle was opened with share mode 0 and is still open, yet reopening through it is
    // no sharing violation.
    const HANDLE again = ReOpenFile(first, GENERIC_WRITE, 0, flags);
    if (again == INVALID_HANDLE_VALUE) {
      // Only a file system that cannot bypass its cache may refuse.
      EXPECT_EQ(flags, FILE_FLAG_NO_BUFFERING);
      EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
      continue;
    }
    // A whole sector from an aligned buffer, as writes past the cache need.
    alignas(kSectorAlignment) static char sector[kSectorAlignment];
    std::fill(std::begin(sector), std::end(sector), flags == 0 ? 'b' : 'c');
    OVERLAPPED at;
    // Each round writes its own sector, 'b' into the first and 'c' into the second, so the two
    // writes can be told apart afterwards.
    at.Offset = flags == 0 ? 0 : kSectorAlignment;
    uint32_t moved = 0;
    EXPECT_TRUE(WriteFile(again, sector, kSectorAlignment, &moved, &at));
    EXPECT_EQ(moved, kSectorAlignment);
    EXPECT_TRUE(CloseHandle(again));
    // Stays false when the uncached open was refused; the second sector then still holds its 'a'
    // bytes.
    direct = flags != 0;
  }
  const std::string content = Content("again.bin");
  // The fixed 4096 relies on kSectorAlignment having that value: two sectors fill the 8192 bytes.
  EXPECT_EQ(content.substr(0, 4096), std::string(4096, 'b'));
  EXPECT_EQ(content.substr(4096), std::string(4096, direct ? 'c' : 'a'));
}

TEST_F(FileIoTest, SetFilePointerMovesIn64Bits) {
  const HANDLE file = OpenWith("seek.bin", "0123456789");
  struct Case {
    const char* label;
    int32_t low;
    bool withHigh;
    int32_t high;
    uint32_t method;
    uint32_t result;
    int32_t highAfter;
    uint32_t error;
  };
  // The rows share one handle and run in order: the second goes back 2 from the 5 set by the first
  // and lands on 3. Without a high part the low one is signed, so -1 lies before the start. With a
  // high part it is the unsigned lower half, so -1 with high 0 means position 4294967295.
  const Case cases[] = {
      {"from the start", 5, false, 0, FILE_BEGIN, 5, 0, ERROR_SUCCESS},
      {"back from the current", -2, false, 0, FILE_CURRENT, 3, 0, ERROR_SUCCESS},
      {"to the end", 0, false, 0, FILE_END, 10, 0, ERROR_SUCCESS},
      {"low part 0xFFFFFFFF is a position", -1, true, 0, FILE_BEGIN, 0xFFFFFFFFu, 0, ERROR_SUCCESS},
      {"high part", 7, true, 1, FILE_BEGIN, 7, 1, ERROR_SUCCESS},
      {"before the start", -1, false, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, 0,
       ERROR_NEGATIVE_SEEK},
      {"unknown method", 0, false, 0, 7, INVALID_SET_FILE_POINTER, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int32_t high = c.high;
    EXPECT_EQ(SetFilePointer(file, c.low, c.withHigh ? &high : nullptr, c.method), c.result);
    // Position 0xFFFFFFFF looks the same as INVALID_SET_FILE_POINTER, so a caller can tell them
    // apart only by the last error, which must be ERROR_SUCCESS after a good move.
    EXPECT_EQ(GetLastError(), c.error);
    if (c.withHigh) {
      EXPECT_EQ(high, c.highAfter);
    }
  }
}

TEST_F(FileIoTest, SizeAndEndOfFileBeyond4GiB) {
  const HANDLE file = OpenWith("big.bin", "abc");
  // High 1 and low 5 give position 4294967301, just past what 32 bits can hold.
  int32_t high = 1;
  ASSERT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
  ASSERT_TRUE(SetEndOfFile(file));  // sparse: no data is written
  uint32_t sizeHigh = 0;
  EXPECT_EQ(GetFileSize(file, &sizeHigh), 5u);
  EXPECT_EQ(sizeHigh, 1u);
  int64_t size = 0;
  EXPECT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size, (int64_t{1} << 32) + 5);

  // SetEndOfFile also shrinks: with the pointer at 2, "abc" is cut to "ab".
  ASSERT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  ASSERT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 2u);
  CloseHandle(handle_);
  // Keeps TearDown from closing the handle again.
  handle_ = INVALID_HANDLE_VALUE;
  EXPECT_EQ(Content("big.bin"), "ab");
}

TEST_F(FileIoTest, FlushNeedsWriteAccessAndReportsFailures) {
  const HANDLE file = OpenWith("flush.bin", "x");
  EXPECT_TRUE(FlushFileBuffers(file));
  {
    SystemCalls failing = GetSystemCalls();
    failing.fsync = FailingFsync;
    SystemCallsOverride guard(failing);
    EXPECT_FALSE(FlushFileBuffers(file));
    EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
  }
  const HANDLE reader = CreateFileW(Path("other.bin").u16string().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  // A read-only open of a missing file with OPEN_ALWAYS creates it.
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // fsync itself would accept a read-only descriptor on common systems, so the access the handle
  // was opened with has to be checked.
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
}

TEST_F(FileIoTest, CloseReportsFailuresButNeverClosesTwice) {
  OpenWith("close.bin", "x");
  {
    SystemCalls interrupted = GetSystemCalls();
    interrupted.close = ClosingThenInterrupted;
    SystemCallsOverride guard(interrupted);
    // An interrupted close counts as success, because the descriptor is already released and must
    // not be closed again.
    EXPECT_TRUE(CloseHandle(handle_));
  }
  // Opens anew because the first handle is gone. With share mode 0 this works only if the earlier
  // close also gave up its hold on the file.
  OpenWith("close.bin", "x");
  {
    SystemCalls failing = GetSystemCalls();
    failing.close = FailingClose;
    SystemCallsOverride guard(failing);
    // A real failure is passed on. The descriptor is still open, so handle_ keeps its value for
    // TearDown, which runs after the override has ended.
    EXPECT_FALSE(CloseHandle(handle_));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(FileIoTest, DeleteFile) {
  std::ofstream(Path("gone.bin")) << "x";
  EXPECT_TRUE(DeleteFileW(Path("gone.bin").u16string().c_str()));
  EXPECT_FALSE(fs::exists(Path("gone.bin")));
  struct Case {
    const char* label;
    fs::path path;
    uint32_t error;
  };
  // The first row relies on the deletion above. POSIX reports ENOENT for a missing file and a
  // missing folder alike, so the two Windows numbers need a look at the parent folder.
  const Case cases[] = {
      {"missing file", Path("gone.bin"), ERROR_FILE_NOT_FOUND},
      {"missing folder", Path("none/gone.bin"), ERROR_PATH_NOT_FOUND},
      {"a folder", dir_, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(DeleteFileW(c.path.u16string().c_str()));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FileIoTest, RenameReplacesTheTarget) {
  std::ofstream(Path("from.bin")) << "new";
  std::ofstream(Path("to.bin")) << "old";
  // An existing target is replaced, as POSIX rename does; the Windows C runtime function of this
  // name fails in that case.
  EXPECT_EQ(_wrename(Path("from.bin").u16string().c_str(), Path("to.bin").u16string().c_str()), 0);
  EXPECT_EQ(Content("to.bin"), "new");
  EXPECT_FALSE(fs::exists(Path("from.bin")));
  // The source has moved away, so the same call now fails, with the reason in the last error.
  EXPECT_EQ(_wrename(Path("from.bin").u16string().c_str(), Path("to.bin").u16string().c_str()), -1);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
