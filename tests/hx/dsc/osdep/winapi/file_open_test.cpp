// CreateFileW on POSIX: the dispositions, the sharing between openers, the
// refusal of everything that is not a regular file, descriptor flags, names.
// The platform layer's own tests may use POSIX to set up what they check
// (FIFOs, descriptor flags).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>

#include "hx/dsc/osdep/winapi/Error.h"
#include "hx/dsc/osdep/winapi/File.h"
#include "tests/support/ScratchFolder.h"

namespace hx::dsc::osdep::winapi {
namespace {

namespace fs = std::filesystem;

// Keeps no handle, so each test closes what it opens. Files are filled and read back by helpers
// that do not use CreateFileW, which keeps the content checks independent of the code under test.
class FileOpenTest : public ::testing::Test {
 protected:
  fs::path Path(const char* name) const { return dir_ / name; }
  static std::u16string Wide(const fs::path& path) { return path.u16string(); }

  static void WriteText(const fs::path& path, const std::string& text) {
    psm::test::WriteBytes(path, text);
  }
  static std::string ReadText(const fs::path& path) { return psm::test::ReadBytes(path); }

  static HANDLE Open(const fs::path& path, uint32_t access, uint32_t share, uint32_t disposition) {
    // The temporary wide string lives until the call returns, so its pointer stays valid
    // throughout.
    return CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  psm::test::ScratchFolder scratch_{"hx-file-open"};
  const fs::path dir_ = scratch_.Path();
};

constexpr uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;

struct DispositionCase {
  const char* label;
  bool exists;
  uint32_t disposition;
  uint32_t error;            // 0: the open succeeds
  const char* contentAfter;  // nullptr: no file afterwards
};

TEST_F(FileOpenTest, Dispositions) {
  const DispositionCase cases[] = {
      {"create new, missing", false, CREATE_NEW, 0, ""},
      {"create new, existing", true, CREATE_NEW, ERROR_FILE_EXISTS, "abc"},
      {"create always, missing", false, CREATE_ALWAYS, 0, ""},
      {"create always, existing: truncated", true, CREATE_ALWAYS, 0, ""},
      {"open existing, existing: kept", true, OPEN_EXISTING, 0, "abc"},
      {"open existing, missing", false, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
      {"open always, existing: kept", true, OPEN_ALWAYS, 0, "abc"},
      {"open always, missing: created", false, OPEN_ALWAYS, 0, ""},
      {"truncate existing, existing", true, TRUNCATE_EXISTING, 0, ""},
      {"truncate existing, missing", false, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
      {"unknown disposition", true, 9, ERROR_INVALID_PARAMETER, "abc"},
  };
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path path = Path("file.bin");
    // Each row starts from a known state; removing a file that does not exist is no error here.
    fs::remove(path);
    if (c.exists) WriteText(path, "abc");
    const HANDLE handle = Open(path, kReadWrite, 0, c.disposition);
    if (c.error == 0) {
      ASSERT_NE(handle, INVALID_HANDLE_VALUE);
      // A row that follows a failed one also shows that success clears the old error. Windows
      // itself reports ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS finds a file; here
      // the value is ERROR_SUCCESS.
      EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
      EXPECT_TRUE(CloseHandle(handle));
    } else {
      EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.error);
    }
    // Checked after failures too: a refused open must neither create a file nor change one, so the
    // unknown disposition leaves "abc".
    if (c.contentAfter == nullptr) {
      EXPECT_FALSE(fs::exists(path));
    } else {
      EXPECT_EQ(ReadText(path), c.contentAfter);
    }
  }
}

// POSIX gives ENOENT both here and for a missing file in an existing folder, but callers expect
// two different numbers.
TEST_F(FileOpenTest, MissingFolderIsPathNotFound) {
  const HANDLE handle =
      Open(Path("no-folder/file.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The first opener keeps its handle while the second tries; secondOpens says whether both may hold
// the file together.
struct SharingCase {
  const char* label;
  uint32_t firstAccess, firstShare;
  uint32_t secondAccess, secondShare;
  bool secondOpens;
};

TEST_F(FileOpenTest, SharingBetweenOpeners) {
  // Each side has to permit what the other does. In the third row the reader shares reading only,
  // so a writer is refused; in the last the first reader shares nothing, so even another reader is
  // refused. Both openers live in one process, where locks owned by the process, such as fcntl
  // record locks, would not conflict.
  const SharingCase cases[] = {
      {"read-write, then read-write", kReadWrite, 0, kReadWrite, 0, false},
      {"read-write, then read-only", kReadWrite, 0, GENERIC_READ, FILE_SHARE_READ, false},
      {"read-only, then read-write", GENERIC_READ, FILE_SHARE_READ, kReadWrite, 0, false},
      {"read-only, then read-only", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ,
       true},
      {"read-only unshared, then read-only", GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
  };
  const fs::path path = Path("shared.bin");
  WriteText(path, "abc");
  for (const SharingCase& c : cases) {
    SCOPED_TRACE(c.label);
    const HANDLE first = Open(path, c.firstAccess, c.firstShare, OPEN_EXISTING);
    // From the second row on, this also depends on the previous round having released the file.
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    const HANDLE second = Open(path, c.secondAccess, c.secondShare, OPEN_EXISTING);
    if (c.secondOpens) {
      EXPECT_NE(second, INVALID_HANDLE_VALUE);
      CloseHandle(second);
    } else {
      EXPECT_EQ(second, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(first);
    // Closing gives the file free again.
    const HANDLE again = Open(path, kReadWrite, 0, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
  }
}

TEST_F(FileOpenTest, RefusedCreateAlwaysLeavesTheHeldFileUntouched) {
  const fs::path path = Path("held.bin");
  WriteText(path, "precious");
  const HANDLE holder = Open(path, kReadWrite, 0, OPEN_EXISTING);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The sharing check must come before the truncation. Opening with O_TRUNC would empty the file
  // before the refusal could be noticed.
  EXPECT_EQ(Open(path, kReadWrite, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(holder);
  EXPECT_EQ(ReadText(path), "precious");
}

// Opens through CreateFileW, but fails instead of hanging when the open
// blocks (a FIFO opened without O_NONBLOCK): after a few seconds both ends
// of the FIFO are opened to release the blocked open.
HANDLE OpenWithWatchdog(const fs::path& path, uint32_t access, uint32_t share,
                        uint32_t disposition) {
  // The open runs on its own thread, so this one can give up waiting for it.
  auto opened = std::async(std::launch::async, [&] {
    const HANDLE handle = CreateFileW(path.u16string().c_str(), access, share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // The last error belongs to the thread that made the call, so it has to travel back together
    // with the handle.
    return std::make_pair(handle, GetLastError());
  });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the open blocked";
    // The read end goes first: a non-blocking open for reading succeeds at once, while one for
    // writing fails with ENXIO as long as there is no reader.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    // Both ends stay open until the blocked open has returned. Without this release the future
    // would wait forever in its destructor.
    opened.wait();
    if (writer >= 0) ::close(writer);
    if (reader >= 0) ::close(reader);
  }
  const auto [handle, error] = opened.get();
  // The caller gets the handle only to compare it with INVALID_HANDLE_VALUE; it is already closed
  // by then.
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  // Comes after CloseHandle, which may change the value, and puts the error where the caller's
  // GetLastError finds it.
  SetLastError(error);
  return handle;
}

TEST_F(FileOpenTest, AnythingButARegularFileIsAccessDenied) {
  const fs::path fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* label;
    fs::path path;
    uint32_t access;
    uint32_t share;
  };
  // The FIFO rows cover both ends that can block. A non-blocking open for writing without a reader
  // fails with ENXIO, which must also come out as access denied. The devices open at once, so they
  // have to be refused by their file type.
  const Case cases[] = {
      {"directory, read-only", dir_, GENERIC_READ, FILE_SHARE_READ},
      {"directory, read-write", dir_, kReadWrite, 0},
      {"FIFO without writer, read-only (would block)", fifo, GENERIC_READ, FILE_SHARE_READ},
      {"FIFO, read-write", fifo, kReadWrite, 0},
      {"FIFO without reader, write-only", fifo, GENERIC_WRITE, 0},
      {"/dev/zero (never ends)", "/dev/zero", GENERIC_READ, FILE_SHARE_READ},
      {"/dev/null, read-write", "/dev/null", kReadWrite, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // With OPEN_ALWAYS the path exists as well, so this must not become a way round the refusal.
    for (uint32_t disposition : {OPEN_EXISTING, OPEN_ALWAYS}) {
      EXPECT_EQ(OpenWithWatchdog(c.path, c.access, c.share, disposition), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
  }
}

TEST_F(FileOpenTest, DescriptorIsCloseOnExecAndBlocking) {
  const fs::path path = Path("flags.bin");
  const HANDLE handle = Open(path, kReadWrite, 0, CREATE_ALWAYS);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  const int fd = file_detail::DescriptorFromHandle(handle);
  // Without FD_CLOEXEC a program started by this process would inherit the open file.
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  // If the open uses O_NONBLOCK to avoid hanging on a FIFO, the flag must be gone from the
  // descriptor that is handed out.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  // The access mode is a small number under a mask, not a set of single bits, so it is masked and
  // compared whole.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
  CloseHandle(handle);
}

TEST_F(FileOpenTest, NewFilesGetNormalPermissions) {
  // The mask belongs to the whole process. It is fixed so that the result is known, and put back
  // before the assertion, which could leave the test early.
  const mode_t previous = ::umask(022);
  const fs::path path = Path("mode.bin");
  const HANDLE handle = Open(path, kReadWrite, 0, CREATE_NEW);
  ::umask(previous);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  // This is 0644, which is what mode 0666 leaves under the mask 022.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
}

TEST_F(FileOpenTest, NamesAreUtf16) {
  // U+00E4, U+20AC and U+1D11E (a surrogate pair) in the name.
  const std::u16string name = Wide(dir_) + u"/m\u00e4\u20ac\U0001D11E.bin";
  const HANDLE handle = CreateFileW(name.c_str(), kReadWrite, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  // The same name built from UTF-8 must find the file, which shows that the surrogate pair became
  // one four-byte character.
  EXPECT_TRUE(fs::exists(dir_ / u8"m\u00e4\u20ac\U0001D11E.bin"));

  // 0xD800 is followed by '.' and not by a low surrogate, so the name has no valid UTF-8 form and
  // is refused instead of being altered.
  const std::u16string loneSurrogate = Wide(dir_) + u"/bad\xD800.bin";
  EXPECT_EQ(CreateFileW(loneSurrogate.c_str(), kReadWrite, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  // A null name is a bad parameter, not a bad name.
  EXPECT_EQ(CreateFileW(nullptr, kReadWrite, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileOpenTest, NativePathsRoundTrip) {
  const std::u16string name = u"a/\u00e4\u20ac\U0001D11E";
  std::string native;
  ASSERT_TRUE(file_detail::ToNativePath(name.c_str(), native));
  // The three characters take two, three and four bytes, while the slash and the 'a' stay as they
  // are.
  EXPECT_EQ(native, "a/\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E");
  EXPECT_EQ(file_detail::FromNativePath(native), name);
  // Bytes that are no UTF-8 become U+FFFD, one per bad byte.
  EXPECT_EQ(file_detail::FromNativePath("x\xFF\xC3"), u"x\uFFFD\uFFFD");
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
