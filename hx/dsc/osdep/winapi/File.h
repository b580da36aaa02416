// Stand-ins for the Windows kernel file functions, on POSIX descriptors.
//
// Semantics kept from Windows:
// - every function sets the thread's last error (GetLastError of Error.h):
//   0 on success, the Windows error number of the failure otherwise;
// - CreateFileW opens regular files only; anything else (directory, FIFO,
//   device) is refused with access denied (5), as Windows refuses to open a
//   directory as a file;
// - sharing is enforced between all openers that use this layer through an
//   advisory lock held for the life of the handle: an open that allows
//   nobody else to write (or that writes itself, allowing others less than
//   read and write) takes an exclusive lock, a read-only open shared for
//   reading a shared one; a conflicting open fails with the sharing
//   violation (32) and leaves the file untouched (a create-always open
//   truncates only once it holds its lock);
// - ReadFile and WriteFile move the whole count unless the file ends (read)
//   or a real error occurs, retrying interrupted calls: a short read means
//   the end of the file.
//
// File names are UTF-16 and passed to the system as UTF-8; a name that is not
// valid UTF-16 fails with ERROR_INVALID_NAME (123).
#pragma once

#include <cstdint>
#include <string>

namespace hx::dsc::osdep::winapi {

using HANDLE = void*;
using BOOL = int;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Access rights.
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;

// Share modes.
constexpr uint32_t FILE_SHARE_READ = 0x1u;
constexpr uint32_t FILE_SHARE_WRITE = 0x2u;
constexpr uint32_t FILE_SHARE_DELETE = 0x4u;

// Creation dispositions.
constexpr uint32_t CREATE_NEW = 1;
constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t OPEN_ALWAYS = 4;
constexpr uint32_t TRUNCATE_EXISTING = 5;

constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80u;
// Reads and writes bypass the system's cache (O_DIRECT): their offsets,
// counts and buffer addresses must be multiples of kSectorAlignment.
constexpr uint32_t FILE_FLAG_NO_BUFFERING = 0x20000000u;
// The alignment that FILE_FLAG_NO_BUFFERING asks for on every file system
// here (the largest logical block size of the usual devices).
constexpr uint32_t kSectorAlignment = 4096;

// Move methods of SetFilePointer.
constexpr uint32_t FILE_BEGIN = 0;
constexpr uint32_t FILE_CURRENT = 1;
constexpr uint32_t FILE_END = 2;

constexpr uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr uint32_t INVALID_FILE_SIZE = 0xFFFFFFFFu;

constexpr uint32_t MAX_PATH = 260;

// security and templateFile are ignored; flags other than the normal
// attribute have no effect. On failure INVALID_HANDLE_VALUE.
HANDLE CreateFileW(const char16_t* fileName, uint32_t desiredAccess, uint32_t shareMode,
                   void* securityAttributes, uint32_t creationDisposition,
                   uint32_t flagsAndAttributes, HANDLE templateFile);

// The position of a read that names its own (Offset low, OffsetHigh high);
// the other members are unused here.
struct OVERLAPPED {
  uintptr_t Internal = 0;
  uintptr_t InternalHigh = 0;
  uint32_t Offset = 0;
  uint32_t OffsetHigh = 0;
  HANDLE hEvent = nullptr;
};

// bytesRead receives the count moved, also on failure. With overlapped the
// read starts at its offset and leaves the file pointer where it was (where
// Windows would move it on a synchronous handle): such reads of one handle
// may run on several threads at once, each at its own position.
BOOL ReadFile(HANDLE file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
              OVERLAPPED* overlapped);
// With overlapped the write goes to its offset and leaves the file pointer
// where it was, as reads do.
BOOL WriteFile(HANDLE file, const void* buffer, uint32_t bytesToWrite, uint32_t* bytesWritten,
               OVERLAPPED* overlapped);

// Moves by (distanceHigh:distanceLow) when distanceHigh is given, else by the
// sign-extended distanceLow. Returns the low part of the new position (high
// part into distanceHigh), or INVALID_SET_FILE_POINTER with a last error
// other than 0 on failure (a new position of low part 0xFFFFFFFF succeeds
// with last error 0). A negative position fails with ERROR_NEGATIVE_SEEK.
uint32_t SetFilePointer(HANDLE file, int32_t distanceLow, int32_t* distanceHigh,
                        uint32_t moveMethod);
BOOL SetFilePointerEx(HANDLE file, int64_t distance, int64_t* newPosition, uint32_t moveMethod);

// Returns the low part of the size (high part into sizeHigh when given), or
// INVALID_FILE_SIZE with a last error other than 0 on failure.
uint32_t GetFileSize(HANDLE file, uint32_t* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, int64_t* size);

// Makes the current position the end of the file.
BOOL SetEndOfFile(HANDLE file);
// A second handle to the file that `original` is open on, with its own
// access and flags (only FILE_FLAG_NO_BUFFERING has an effect; shareMode
// takes no lock: the file is this process's already). On failure
// INVALID_HANDLE_VALUE; a file system that cannot bypass its cache fails
// with ERROR_NOT_SUPPORTED.
HANDLE ReOpenFile(HANDLE original, uint32_t desiredAccess, uint32_t shareMode,
                  uint32_t flagsAndAttributes);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE file);
BOOL DeleteFileW(const char16_t* fileName);

// The runtime's rename: 0 on success, -1 on failure (last error set). An
// existing target is replaced atomically.
int _wrename(const char16_t* oldName, const char16_t* newName);

namespace file_detail {

// UTF-16 name to the UTF-8 bytes the system takes; false for invalid UTF-16.
bool ToNativePath(const char16_t* name, std::string& out);
// UTF-8 bytes from the system to UTF-16 (invalid bytes become U+FFFD).
std::u16string FromNativePath(const std::string& path);

HANDLE HandleFromDescriptor(int fd);
int DescriptorFromHandle(HANDLE handle);

// The steps after the descriptor exists: refuse anything but a regular file,
// take the sharing lock (exclusive or shared), clear O_NONBLOCK. Closes the
// descriptor and returns false with the last error set on failure.
bool PrepareDescriptor(int fd, bool exclusiveLock, bool sharedLock);

// Sets the last error from errno.
void SetLastErrorFromErrno(int err);
// The same for a failure on path: a missing file whose folder is missing too
// is ERROR_PATH_NOT_FOUND (3), as on Windows.
void SetLastErrorForPath(int err, const std::string& path);

}  // namespace file_detail

}  // namespace hx::dsc::osdep::winapi
