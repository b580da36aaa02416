/*
 * Implements Windows-style file calls on POSIX descriptors, with the descriptor number itself
 * serving as the handle. Names are converted from UTF-16 to UTF-8, and system calls go through the
 * table from GetSystemCalls. Opening runs in a fixed order: open without blocking, accept only
 * regular files, lock according to the share mode, restore blocking mode, and truncate last.
 * Results are reported through small helpers that set the thread's last error and return the
 * matching BOOL. Position, access mode and locks live in the kernel's open file, so nothing is
 * stored here per handle.
 */
#include "hx/dsc/osdep/winapi/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "hx/dsc/osdep/winapi/Error.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "hx/dsc/osdep/winapi/Utf8Encode.h"

namespace hx::dsc::osdep::winapi {
namespace {

// Returns 0 so that a BOOL function can fail in a single return statement. Functions that return a
// handle or an int ignore the result and return their own failure value.
BOOL Fail(uint32_t error) {
  SetLastError(error);
  return 0;
}

BOOL FailFromErrno(int err) {
  file_detail::SetLastErrorFromErrno(err);
  return 0;
}

// Clears the last error as well. Callers of SetFilePointer and GetFileSize need that to tell a
// real result from the failure value.
BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return 1;
}

// The open flags of the access asked for.
int AccessFlags(uint32_t desiredAccess) {
  // Asking for neither access opens the file for reading, since POSIX needs one of the three
  // modes.
  const bool reads = (desiredAccess & GENERIC_READ) != 0;
  const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
  return (reads && writes) ? O_RDWR : (writes ? O_WRONLY : O_RDONLY);
}

// open, again where a signal interrupted it.
int OpenPath(const char* path, int flags, uint32_t mode) {
  int fd;
  do {
    fd = GetSystemCalls().open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Returns -1 for an unknown method, which can't collide with the SEEK_ constants because those are
// not negative.
int Whence(uint32_t moveMethod) {
  switch (moveMethod) {
    case FILE_BEGIN:
      return SEEK_SET;
    case FILE_CURRENT:
      return SEEK_CUR;
    case FILE_END:
      return SEEK_END;
    default:
      return -1;
  }
}

// Windows refuses writes through a handle without write access as access
// denied; POSIX says EBADF or EINVAL.
bool IsReadOnlyDescriptor(int fd) {
  const int flags = GetSystemCalls().fcntl(fd, F_GETFL, 0);
  // O_RDONLY is 0 on Linux and can't be tested as a bit, so the whole access field is compared. If
  // fcntl fails the answer is false, and the caller then reports its original error.
  return flags != -1 && (flags & O_ACCMODE) == O_RDONLY;
}

// Takes the error as a parameter because the fcntl inside IsReadOnlyDescriptor may change errno.
BOOL FailWriteFromErrno(int fd, int err) {
  if ((err == EBADF || err == EINVAL) && IsReadOnlyDescriptor(fd)) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  return FailFromErrno(err);
}

// Closes a descriptor whose open is being abandoned, keeping the caller's
// last error.
void Abandon(int fd) {
  GetSystemCalls().close(fd);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  // Four bytes hold the longest UTF-8 sequence of a valid code point.
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

}  // namespace

namespace file_detail {

// Strict conversion: an unpaired surrogate makes it fail, and out then holds only the part before
// it. An empty name succeeds with an empty path.
bool ToNativePath(const char16_t* name, std::string& out) {
  out.clear();
  for (const char16_t* p = name; *p != 0; ++p) {
    uint32_t cp = *p;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // At the end of the name p[1] is the terminating zero, which fails the range test, so the
      // loop never reads past it.
      const uint32_t low = p[1];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // For example, 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

// Lenient where ToNativePath is strict: malformed UTF-8 becomes U+FFFD instead of an error. A path
// with such bytes therefore doesn't convert back to the same name.
std::u16string FromNativePath(const std::string& path) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(path.data());
  const auto* end = p + path.size();
  while (p < end) {
    const unsigned char lead = *p;
    uint32_t cp = 0xFFFD;
    size_t length = 1;
    size_t extra = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    }
    if (extra > 0) {
      // The lead byte and all its continuation bytes must lie before the end. A sequence cut short
      // is invalid, and its missing bytes are not read.
      bool valid = static_cast<size_t>(end - p) > extra;
      for (size_t i = 1; valid && i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) valid = false;
        cp = (cp << 6) | (p[i] & 0x3F);
      }
      // The minimum rejects overlong forms. The bytes C0 AF decode to 0x2F, below 0x80, so length
      // stays 1 and each of the two bytes yields its own U+FFFD.
      if (valid && cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
        length = extra + 1;
      } else {
        cp = 0xFFFD;
      }
    } else if (lead >= 0x80) {
      cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // Splits a code point into its surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D
      // give 0xD83D and lower ten bits 0x200 give 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    p += length;
  }
  return out;
}

HANDLE HandleFromDescriptor(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

int DescriptorFromHandle(HANDLE handle) {
  const auto value = reinterpret_cast<intptr_t>(handle);
  // Rejects INVALID_HANDLE_VALUE, which is negative, and values that the cast to int would cut
  // down to some other descriptor. Handle 0 is accepted, because 0 is a valid descriptor.
  if (value < 0 || value > INT_MAX) return -1;
  return static_cast<int>(value);
}

void SetLastErrorFromErrno(int err) {
  switch (err) {
    case ENXIO:   // a FIFO without reader, a device without driver
    case ENODEV:  // only special files give these: refused like a non-file
      SetLastError(ERROR_ACCESS_DENIED);
      break;
    case EWOULDBLOCK:
      SetLastError(ERROR_SHARING_VIOLATION);
      break;
    default:
      SetLastError(WinErrorFromErrno(err));
      break;
  }
}

// Splits ENOENT into Windows' two cases. For "a/b/c.txt" it looks up "a/b": if that fails the
// error is 3, otherwise 2. Names directly under the root or without a slash skip the lookup. The
// error comes in as a parameter, so the stat call can't disturb it.
void SetLastErrorForPath(int err, const std::string& path) {
  if (err == ENOENT) {
    const size_t separator = path.rfind('/');
    if (separator != std::string::npos && separator > 0) {
      FileStatus status;
      if (GetSystemCalls().stat(path.substr(0, separator).c_str(), &status) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return;
      }
    }
  }
  SetLastErrorFromErrno(err);
}

// On failure the descriptor has already been closed and the last error set, so the caller must not
// close it again. On success it stays open, in blocking mode and holding any lock asked for.
bool PrepareDescriptor(int fd, bool exclusiveLock, bool sharedLock) {
  const SystemCalls& sys = GetSystemCalls();
  FileStatus status;
  if (sys.fstat(fd, &status) != 0) {
    // Saved first because the close in Abandon may overwrite errno.
    const int err = errno;
    Abandon(fd);
    return FailFromErrno(err);
  }
  if (!S_ISREG(status.mode)) {
    // A FIFO would block the caller, a device never ends, a directory is no
    // file: all refused as Windows refuses a directory.
    Abandon(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (exclusiveLock || sharedLock) {
    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK, which becomes a sharing
    // violation, instead of waiting for the other holder.
    const int operation = (exclusiveLock ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int result;
    do {
      result = sys.flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int err = errno;
      // File systems without locks are used unshared rather than refused.
      if (err != ENOLCK && err != EOPNOTSUPP && err != ENOSYS && err != EINVAL) {
        Abandon(fd);
        return FailFromErrno(err);
      }
    }
  }
  const int flags = sys.fcntl(fd, F_GETFL, 0);
  // Only O_NONBLOCK is removed. The other status flags are read first and written back unchanged.
  if (flags == -1 || sys.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int err = errno;
    Abandon(fd);
    return FailFromErrno(err);
  }
  return true;
}

}  // namespace file_detail

using file_detail::DescriptorFromHandle;

// Every failure returns INVALID_HANDLE_VALUE and leaves no descriptor open.
HANDLE CreateFileW(const char16_t* fileName, uint32_t desiredAccess, uint32_t shareMode,
                   void* /*securityAttributes*/, uint32_t creationDisposition,
                   uint32_t /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
  if (fileName == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  if (!file_detail::ToNativePath(fileName, path)) {
    Fail(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
  // Non-blocking only while we look at what was opened: a FIFO must not
  // block the open itself.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | AccessFlags(desiredAccess);
  bool truncate = false;
  switch (creationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT;
      // Truncation is only noted here rather than requested with O_TRUNC. The open would otherwise
      // empty a file before its type was checked and before a lock held elsewhere could refuse the
      // call.
      truncate = true;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      truncate = true;
      break;
    default:
      Fail(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // ftruncate needs a writable descriptor. Testing before the open also means a refused
  // CREATE_ALWAYS doesn't leave a new file behind.
  if (truncate && !writes) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }

  const SystemCalls& sys = GetSystemCalls();
  // The mode matters only when a file is created, and the process umask still reduces it.
  const int fd = OpenPath(path.c_str(), flags, 0666);
  if (fd < 0) {
    file_detail::SetLastErrorForPath(errno, path);
    return INVALID_HANDLE_VALUE;
  }

  const bool shareRead = (shareMode & FILE_SHARE_READ) != 0;
  const bool shareWrite = (shareMode & FILE_SHARE_WRITE) != 0;
  // Sharing both reading and writing takes no lock. A reader that shares reading takes a shared
  // lock, so several such readers can coexist. Other combinations take an exclusive lock, for
  // example a writer that shares only reading.
  const bool unshared = !(shareRead && shareWrite);
  const bool sharedLock = unshared && !writes && shareRead;
  const bool exclusiveLock = unshared && !sharedLock;
  if (!file_detail::PrepareDescriptor(fd, exclusiveLock, sharedLock)) {
    return INVALID_HANDLE_VALUE;
  }
  if (truncate) {
    int result;
    do {
      result = sys.ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int err = errno;
      Abandon(fd);
      FailFromErrno(err);
      return INVALID_HANDLE_VALUE;
    }
  }
  Succeed();
  return file_detail::HandleFromDescriptor(fd);
}

BOOL ReadFile(HANDLE file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
              OVERLAPPED* overlapped) {
  // Cleared before any check, so a refused call reports 0 bytes.
  if (bytesRead != nullptr) *bytesRead = 0;
  const int fd = DescriptorFromHandle(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (buffer == nullptr && bytesToRead != 0) return Fail(ERROR_INVALID_PARAMETER);
  const SystemCalls& sys = GetSystemCalls();
  auto* bytes = static_cast<unsigned char*>(buffer);
  // The two halves form one 64-bit offset: high 1 and low 0x10 give 0x100000010. With an
  // OVERLAPPED the positioned read is used, which leaves the descriptor's file position alone.
  const uint64_t offset =
      overlapped == nullptr ? 0 : (uint64_t{overlapped->OffsetHigh} << 32) | overlapped->Offset;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return Fail(ERROR_NEGATIVE_SEEK);
  uint32_t done = 0;
  // One read may return less than asked, so the loop goes on until the request is filled or the
  // file ends. A read at the end of the file succeeds with a count of 0.
  while (done < bytesToRead) {
    const int64_t got = overlapped == nullptr ? sys.read(fd, bytes + done, bytesToRead - done)
                                              : sys.pread(fd, bytes + done, bytesToRead - done,
                                                          static_cast<int64_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // Bytes that arrived before the error are still counted for the caller.
      if (bytesRead != nullptr) *bytesRead = done;
      return FailFromErrno(err);
    }
    if (got == 0) break;  // end of file
    done += static_cast<uint32_t>(got);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  return Succeed();
}

BOOL WriteFile(HANDLE file, const void* buffer, uint32_t bytesToWrite, uint32_t* bytesWritten,
               OVERLAPPED* overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  const int fd = DescriptorFromHandle(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (buffer == nullptr && bytesToWrite != 0) return Fail(ERROR_INVALID_PARAMETER);
  const SystemCalls& sys = GetSystemCalls();
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  const uint64_t offset =
      overlapped == nullptr ? 0 : (uint64_t{overlapped->OffsetHigh} << 32) | overlapped->Offset;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return Fail(ERROR_NEGATIVE_SEEK);
  uint32_t done = 0;
  // Repeats after partial writes, each time from the first byte not yet taken. On failure the
  // count tells how much was already written.
  while (done < bytesToWrite) {
    const int64_t put = overlapped == nullptr ? sys.write(fd, bytes + done, bytesToWrite - done)
                                              : sys.pwrite(fd, bytes + done, bytesToWrite - done,
                                                           static_cast<int64_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (bytesWritten != nullptr) *bytesWritten = done;
      return FailWriteFromErrno(fd, err);
    }
    if (put == 0) {
      // A regular file that takes nothing has no room left.
      if (bytesWritten != nullptr) *bytesWritten = done;
      return Fail(ERROR_DISK_FULL);
    }
    done += static_cast<uint32_t>(put);
  }
  if (bytesWritten != nullptr) *bytesWritten = done;
  return Succeed();
}

BOOL SetFilePointerEx(HANDLE file, int64_t distance, int64_t* newPosition, uint32_t moveMethod) {
  const int fd = DescriptorFromHandle(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  const int whence = Whence(moveMethod);
  if (whence < 0) return Fail(ERROR_INVALID_PARAMETER);
  // Moving beyond the end is allowed and doesn't change the file's size.
  const int64_t position = GetSystemCalls().lseek(fd, distance, whence);
  if (position < 0) {
    // With a valid origin, lseek refuses only a position before the start.
    return errno == EINVAL ? Fail(ERROR_NEGATIVE_SEEK) : FailFromErrno(errno);
  }
  if (newPosition != nullptr) *newPosition = position;
  return Succeed();
}

uint32_t SetFilePointer(HANDLE file, int32_t distanceLow, int32_t* distanceHigh,
                        uint32_t moveMethod) {
  // Without a high part the low part is signed, so -16 moves back 16 bytes. With one, the low part
  // supplies just the lower 32 bits and the sign comes from the high part: high -1 with low -16 is
  // again -16.
  int64_t distance = distanceLow;
  if (distanceHigh != nullptr) {
    distance =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                             static_cast<uint32_t>(distanceLow));
  }
  int64_t position = 0;
  if (!SetFilePointerEx(file, distance, &position, moveMethod)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<int32_t>(position >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER, for instance at
  // 0x1FFFFFFFF. A last error of 0 then marks success.
  return static_cast<uint32_t>(position);
}

BOOL GetFileSizeEx(HANDLE file, int64_t* size) {
  const int fd = DescriptorFromHandle(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  FileStatus status;
  if (GetSystemCalls().fstat(fd, &status) != 0) return FailFromErrno(errno);
  *size = static_cast<int64_t>(status.size);
  return Succeed();
}

uint32_t GetFileSize(HANDLE file, uint32_t* sizeHigh) {
  int64_t size = 0;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh != nullptr) *sizeHigh = static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32);
  // A low half of 0xFFFFFFFF is ambiguous in the same way, and the last error decides.
  return static_cast<uint32_t>(size);
}

BOOL SetEndOfFile(HANDLE file) {
  const int fd = DescriptorFromHandle(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  const SystemCalls& sys = GetSystemCalls();
  // A seek by 0 from the current position only reads it. The file is then cut there, or extended
  // with zeros if the position lies beyond its end.
  const int64_t position = sys.lseek(fd, 0, SEEK_CUR);
  if (position < 0) return FailFromErrno(errno);
  int result;
  do {
    result = sys.ftruncate(fd, position);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return FailWriteFromErrno(fd, errno);
  return Succeed();
}

BOOL FlushFileBuffers(HANDLE file) {
  const int fd = DescriptorFromHandle(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  const SystemCalls& sys = GetSystemCalls();
  // Windows flushes only handles with write access.
  if (IsReadOnlyDescriptor(fd)) return Fail(ERROR_ACCESS_DENIED);
  int result;
  do {
    result = sys.fsync(fd);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return FailFromErrno(errno);
  return Succeed();
}

// Opens the same file anew rather than duplicating the descriptor, so the new handle has its own
// access mode and a position starting at 0. The original stays open, and each handle must be
// closed separately.
HANDLE ReOpenFile(HANDLE original, uint32_t desiredAccess, uint32_t /*shareMode*/,
                  uint32_t flagsAndAttributes) {
  const int fd = DescriptorFromHandle(original);
  if (fd < 0) {
    Fail(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC | AccessFlags(desiredAccess);
  // O_DIRECT bypasses the page cache and usually requires aligned buffers, offsets and sizes from
  // the caller.
  if ((flagsAndAttributes & FILE_FLAG_NO_BUFFERING) != 0) flags |= O_DIRECT;
  // The descriptor's entry in /proc opens the file itself, also one that
  // has no name.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int again = OpenPath(path.c_str(), flags, 0);
  if (again < 0) {
    // tmpfs and some others refuse O_DIRECT with EINVAL.
    if (errno == EINVAL && (flags & O_DIRECT) != 0) {
      Fail(ERROR_NOT_SUPPORTED);
    } else {
      file_detail::SetLastErrorFromErrno(errno);
    }
    return INVALID_HANDLE_VALUE;
  }
  return file_detail::HandleFromDescriptor(again);
}

BOOL CloseHandle(HANDLE file) {
  const int fd = DescriptorFromHandle(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  // On Linux the descriptor is gone even when close reports EINTR: never
  // close twice.
  if (GetSystemCalls().close(fd) != 0 && errno != EINTR) return FailFromErrno(errno);
  return Succeed();
}

// Removes the name only. Handles already open keep working, and the space is released when the
// last one is closed.
BOOL DeleteFileW(const char16_t* fileName) {
  if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::string path;
  if (!file_detail::ToNativePath(fileName, path)) return Fail(ERROR_INVALID_NAME);
  if (GetSystemCalls().unlink(path.c_str()) != 0) {
    file_detail::SetLastErrorForPath(errno, path);
    return 0;
  }
  return Succeed();
}

// Follows the C convention of 0 for success and -1 for failure, the reverse of the BOOL functions.
// Both names are converted before anything is renamed, so an invalid one leaves the file
// untouched.
int _wrename(const char16_t* oldName, const char16_t* newName) {
  if (oldName == nullptr || newName == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::string from;
  std::string to;
  if (!file_detail::ToNativePath(oldName, from) || !file_detail::ToNativePath(newName, to)) {
    Fail(ERROR_INVALID_NAME);
    return -1;
  }
  if (GetSystemCalls().rename(from.c_str(), to.c_str()) != 0) {
    FailFromErrno(errno);
    return -1;
  }
  Succeed();
  return 0;
}

}  // namespace hx::dsc::osdep::winapi
