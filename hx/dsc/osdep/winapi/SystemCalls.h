// The POSIX calls behind the file and temporary-file stand-ins, gathered in
// one table of function pointers. Every such call of the layer goes through
// the live table, so that a test can replace single entries: make the n-th
// write fail, return a short count, refuse an open, redirect TMPDIR.
//
// The entries keep the POSIX meaning of their namesakes (result -1 and errno
// on failure) but use only standard integer types, so that code outside the
// platform layer can install fakes without POSIX headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hx::dsc::osdep::winapi {

// What the layer needs to know of a file from fstat/stat.
struct FileStatus {
  uint32_t mode = 0;  // st_mode: type and permission bits
  uint64_t size = 0;  // st_size
};

struct SystemCalls {
  int (*open)(const char* path, int flags, uint32_t mode);
  int (*close)(int fd);
  int64_t (*read)(int fd, void* buffer, size_t count);
  int64_t (*write)(int fd, const void* buffer, size_t count);
  int64_t (*pread)(int fd, void* buffer, size_t count, int64_t offset);
  int64_t (*lseek)(int fd, int64_t offset, int whence);
  int (*fstat)(int fd, FileStatus* status);
  int (*stat)(const char* path, FileStatus* status);
  int (*fcntl)(int fd, int command, int argument);
  int (*ftruncate)(int fd, int64_t length);
  int (*fsync)(int fd);
  int (*flock)(int fd, int operation);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  const char* (*getenv)(const char* name);
  // Fills count bytes with unpredictable values (names of temporary files).
  int (*random)(void* buffer, size_t count);
  // mmap of `length` bytes of private, anonymous, readable and writable
  // memory; null (not MAP_FAILED) on failure.
  void* (*mapAnonymous)(size_t length);
  int (*munmap)(void* address, size_t length);
  int64_t (*pwrite)(int fd, const void* buffer, size_t count, int64_t offset);
  // The processors the process may run on (sched_getaffinity's set); 0 when
  // the system does not tell.
  int (*usableProcessors)();
};

// The table of the real system calls.
const SystemCalls& RealSystemCalls();

// The table in force: the real one unless a test has installed another.
const SystemCalls& GetSystemCalls();

// Installs a replacement table for its lifetime and puts the previous one
// back when destroyed; guards nest. Build a fake from GetSystemCalls() so that
// an enclosing override stays in force for the entries a test leaves alone.
// Not thread-safe: the layer's users are single-threaded.
class SystemCallsOverride {
 public:
  explicit SystemCallsOverride(const SystemCalls& replacement);
  ~SystemCallsOverride();
  SystemCallsOverride(const SystemCallsOverride&) = delete;
  SystemCallsOverride& operator=(const SystemCallsOverride&) = delete;

 private:
  SystemCalls table_;
  const SystemCalls* previous_;
};

}  // namespace hx::dsc::osdep::winapi
