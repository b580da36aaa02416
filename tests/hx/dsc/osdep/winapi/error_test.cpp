/*
 * Checks the per-thread last error, the translation of errno values to Windows numbers, and the
 * message texts for those numbers. The parts form a chain: a failed POSIX call gives an errno,
 * that becomes a Windows number, and the number must have a text, which one test walks through for
 * errno 0 to 199. A text comes either in a buffer the call allocates, to be released with
 * LocalFree, or in the caller's own buffer. Failed formatting returns length 0 and sets the last
 * error.
 */
#include "hx/dsc/osdep/winapi/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace hx::dsc::osdep::winapi {
namespace {

constexpr uint32_t kFromSystem =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

// FormatMessageA as the library calls it; "" when it fails.
std::string SystemText(uint32_t error) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer instead of text, so it gets the
  // address of this variable cast to the buffer type.
  char* buffer = nullptr;
  const uint32_t length = FormatMessageA(kFromSystem, nullptr, error, LANG_DEFAULT,
                                         reinterpret_cast<char*>(&buffer), 0, nullptr);
  if (length == 0) return "";
  // The copy must be made before LocalFree; length does not count the closing zero.
  std::string text(buffer, length);
  EXPECT_EQ(LocalFree(buffer), nullptr);
  return text;
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 99 so that the 0 expected below can only come from the new thread's own fresh value.
  uint32_t seenByOther = 99;
  std::thread other([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
  });
  // The join makes seenByOther ready to read and ensures the other thread's SetLastError has run
  // before this thread checks its own value.
  other.join();
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(WinErrorFromErrno, MapsErrnoToWindowsNumbers) {
  // Several errno values share one number: EACCES, EPERM, EROFS and EISDIR all become 5. The value
  // -1, which is no errno, gets the general 31, as do ELOOP and EXDEV. EAGAIN and EWOULDBLOCK may
  // be the same constant on a platform.
  const struct {
    int err;
    uint32_t error;
  } rows[] = {
      {0, 0},        {ENOENT, 2},
      {ENOTDIR, 3},  {EACCES, 5},
      {EPERM, 5},    {EROFS, 5},
      {EISDIR, 5},   {EBADF, 6},
      {ENOMEM, 8},   {EMFILE, 4},
      {EEXIST, 80},  {EINVAL, 87},
      {ENOSPC, 112}, {EBUSY, 32},
      {EAGAIN, 32},  {EWOULDBLOCK, 32},
      {EIO, 1117},   {ENAMETOOLONG, 206},
      {EFBIG, 223},  {ELOOP, 31},
      {EXDEV, 31},   {-1, 31},
  };
  for (const auto& row : rows) EXPECT_EQ(WinErrorFromErrno(row.err), row.error) << row.err;
}

TEST(FormatMessage, GivesTheLayersEnglishTexts) {
  EXPECT_EQ(SystemText(2), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(SystemText(3), "The system cannot find the path specified.\r\n");
  EXPECT_EQ(SystemText(5), "Access is denied.\r\n");
  EXPECT_EQ(SystemText(32),
            "The process cannot access the file because it is being used by another "
            "process.\r\n");
  EXPECT_EQ(SystemText(80), "The file exists.\r\n");
  EXPECT_EQ(SystemText(87), "The parameter is incorrect.\r\n");
  EXPECT_EQ(SystemText(112), "There is not enough space on the disk.\r\n");
}

TEST(FormatMessage, EveryTextEndsInFullStopAndLineBreak) {
  int texts = 0;
  for (uint32_t error = 0; error < 20000; ++error) {
    const char* text = SystemMessageText(error);
    // Null means that the number has no text, which is normal for most of this range.
    if (text == nullptr) continue;
    ++texts;
    const std::string s(text);
    // Stops the test before the substr below could start at a wrapped-around position.
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s.substr(s.size() - 3), ".\r\n") << error;
    // The first '\r' must be the one in the final line break, so no text has a break in its
    // middle.
    EXPECT_EQ(s.find('\r'), s.size() - 2) << error;  // one line
  }
  // Keeps the loop from passing without having seen any texts.
  EXPECT_GT(texts, 20);
}

TEST(FormatMessage, HasATextForEveryNumberTheLayerReports) {
  // Includes errno 0, which maps to 0, so success needs a text too.
  for (int err = 0; err < 200; ++err) {
    const uint32_t error = WinErrorFromErrno(err);
    EXPECT_FALSE(SystemText(error).empty()) << "errno " << err << " -> " << error;
  }
  for (uint32_t error :
       {ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS, ERROR_NO_UNICODE_TRANSLATION,
        ERROR_INVALID_NAME, ERROR_NEGATIVE_SEEK, ERROR_HANDLE_EOF, ERROR_ALREADY_EXISTS}) {
    EXPECT_FALSE(SystemText(error).empty()) << error;
  }
}

TEST(FormatMessage, WideFormGivesTheSameText) {
  char16_t* buffer = nullptr;
  const uint32_t length = FormatMessageW(kFromSystem, nullptr, 5, 0x0409,
                                         reinterpret_cast<char16_t*>(&buffer), 0, nullptr);
  // 17 characters and the line break make 19. The assertion also keeps the lines below from
  // reading a null buffer after a failure.
  ASSERT_EQ(length, 19u);
  EXPECT_EQ(std::u16string(buffer, length), u"Access is denied.\r\n");
  EXPECT_EQ(buffer[length], 0);
  LocalFree(buffer);
}

TEST(FormatMessage, CallersBufferMustHoldTextAndZero) {
  // Exactly the 19 characters of the text and its zero.
  char buffer[20];
  const uint32_t flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  EXPECT_EQ(FormatMessageA(flags, nullptr, 5, 0, buffer, 20, nullptr), 19u);
  EXPECT_STREQ(buffer, "Access is denied.\r\n");
  SetLastError(0);
  // 19 places hold the text but not the zero; the call fails with length 0 instead of cutting the
  // text short.
  EXPECT_EQ(FormatMessageA(flags, nullptr, 5, 0, buffer, 19, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(FormatMessage, FailuresSetTheLastError) {
  // Shared by all calls below and not reset, so the null check at the end covers each failure.
  char* buffer = nullptr;
  auto call = [&](uint32_t flags, uint32_t id, uint32_t language) {
    SetLastError(0);
    return FormatMessageA(flags, nullptr, id, language, reinterpret_cast<char*>(&buffer), 0,
                          nullptr);
  };
  EXPECT_EQ(call(kFromSystem, 99999, LANG_DEFAULT), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_EQ(call(kFromSystem, 2, 0x0407), 0u);  // German
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  EXPECT_EQ(call(FORMAT_MESSAGE_ALLOCATE_BUFFER, 2, LANG_DEFAULT), 0u);  // no source
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Adding FORMAT_MESSAGE_FROM_STRING with a null source is refused although
  // FORMAT_MESSAGE_FROM_SYSTEM is present as well.
  EXPECT_EQ(call(kFromSystem | FORMAT_MESSAGE_FROM_STRING, 2, LANG_DEFAULT), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
