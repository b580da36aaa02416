/*
 * Wraps the POSIX calls in plain functions of fixed signature and collects them in a constant
 * table. Callers reach the calls through GetSystemCalls, which follows one process-wide pointer;
 * SystemCallsOverride redirects that pointer to its own table and later restores it. Most wrappers
 * only convert types and leave errno as the call set it, while a few also adapt results or retry.
 */
#include "hx/dsc/osdep/winapi/SystemCalls.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace hx::dsc::osdep::winapi {
namespace {

void CopyStatus(const struct stat& from, FileStatus* to) {
  to->mode = static_cast<uint32_t>(from.st_mode);
  // A negative size would wrap to a huge unsigned value, so it is reported as 0.
  to->size = from.st_size < 0 ? 0 : static_cast<uint64_t>(from.st_size);
}

int RealOpen(const char* path, int flags, uint32_t mode) {
  return ::open(path, flags, static_cast<mode_t>(mode));
}
int RealClose(int fd) {
  return ::close(fd);
}
int64_t RealRead(int fd, void* buffer, size_t count) {
  return ::read(fd, buffer, count);
}
int64_t RealWrite(int fd, const void* buffer, size_t count) {
  return ::write(fd, buffer, count);
}
int64_t RealPread(int fd, void* buffer, size_t count, int64_t offset) {
  return ::pread(fd, buffer, count, static_cast<off_t>(offset));
}
int64_t RealPwrite(int fd, const void* buffer, size_t count, int64_t offset) {
  return ::pwrite(fd, buffer, count, static_cast<off_t>(offset));
}
int64_t RealLseek(int fd, int64_t offset, int whence) {
  return ::lseek(fd, static_cast<off_t>(offset), whence);
}
int RealFstat(int fd, FileStatus* status) {
  struct stat s {};
  if (::fstat(fd, &s) != 0) return -1;
  CopyStatus(s, status);
  return 0;
}
int RealStat(const char* path, FileStatus* status) {
  struct stat s {};
  if (::stat(path, &s) != 0) return -1;
  CopyStatus(s, status);
  return 0;
}
int RealFcntl(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}
int RealFtruncate(int fd, int64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length));
}
int RealFsync(int fd) {
  return ::fsync(fd);
}
int RealFlock(int fd, int operation) {
  return ::flock(fd, operation);
}
int RealUnlink(const char* path) {
  return ::unlink(path);
}
int RealRename(const char* from, const char* to) {
  return std::rename(from, to);
}
const char* RealGetenv(const char* name) {
  return std::getenv(name);
}
int RealRandom(void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  // getrandom may be interrupted or deliver fewer bytes than asked, so the loop goes on from where
  // the last call stopped until the buffer is full.
  while (count > 0) {
    const ssize_t got = ::getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return 0;
}

void* RealMapAnonymous(size_t length) {
  void* address =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null and would pass a caller's null check.
  return address == MAP_FAILED ? nullptr : address;
}
int RealMunmap(void* address, size_t length) {
  return ::munmap(address, length);
}
int RealUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

// The entries are matched by position with the members of SystemCalls, not by name. Several share
// a signature, such as close and fsync, so a swap of those two would still compile.
const SystemCalls kReal = {
    RealOpen,   RealClose,        RealRead,   RealWrite,  RealPread,
    RealLseek,  RealFstat,        RealStat,   RealFcntl,  RealFtruncate,
    RealFsync,  RealFlock,        RealUnlink, RealRename, RealGetenv,
    RealRandom, RealMapAnonymous, RealMunmap, RealPwrite, RealUsableProcessors,
};

const SystemCalls* g_live = &kReal;

}  // namespace

const SystemCalls& RealSystemCalls() {
  return kReal;
}

const SystemCalls& GetSystemCalls() {
  return *g_live;
}

SystemCallsOverride::SystemCallsOverride(const SystemCalls& replacement)
    : table_(replacement), previous_(g_live) {
  // The pointer refers to the guard's own copy, so the replacement passed in may go away at once.
  // Guards must end in reverse order of creation, and a table reference obtained under a guard
  // must not be used after it.
  g_live = &table_;
}

SystemCallsOverride::~SystemCallsOverride() {
  g_live = previous_;
}

}  // namespace hx::dsc::osdep::winapi
