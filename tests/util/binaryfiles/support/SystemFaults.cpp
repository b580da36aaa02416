/*
 * Puts a table of static functions in front of the system calls in force when a SystemFaults is
 * built. Plain function pointers carry no object, so each replacement finds its state through
 * g_active. It asks Hit, and for reads and writes Interrupted first, whether to fail with errno
 * set, and otherwise hands the call to next_. Plans, counters and limits are unlocked fields that
 * a test may change between calls.
 */
#include "tests/util/binaryfiles/support/SystemFaults.h"

#include <cerrno>

namespace hx::util::file::test {
namespace {

SystemFaults* g_active = nullptr;

}  // namespace

SystemFaults::SystemFaults() : next_(dsc::osdep::winapi::GetSystemCalls()), previous_(g_active) {
  dsc::osdep::winapi::SystemCalls table = next_;
  table.open = Open;
  table.close = Close;
  table.read = Read;
  table.write = Write;
  table.lseek = Lseek;
  table.fstat = Fstat;
  table.ftruncate = Ftruncate;
  table.fsync = Fsync;
  table.unlink = Unlink;
  table.rename = Rename;
  // Set before the table goes in, so that the first replaced call already finds its object.
  g_active = this;
  guard_.emplace(table);
}

SystemFaults::~SystemFaults() {
  guard_.reset();
  g_active = previous_;
}

void SystemFaults::Fail(Call call, int nth, int err, bool persistent) {
  // failAt is an absolute call number: after 4 opens, Fail(kOpen, 1, err) stores 5 and the next
  // open fails. A second plan for the same kind replaces the first.
  plans_[call] = Plan{calls_[call] + nth, err, persistent};
}

bool SystemFaults::Hit(Call call) {
  SystemFaults& self = *g_active;
  const int number = ++self.calls_[call];
  const Plan& plan = self.plans_[call];
  // Calls are numbered from 1, so 0 can stand for no plan.
  if (plan.failAt == 0) return false;
  if (number == plan.failAt || (plan.persistent && number > plan.failAt)) {
    errno = plan.err;
    return true;
  }
  return false;
}

bool SystemFaults::Interrupted() {
  SystemFaults& self = *g_active;
  // Reads and writes share one counter: with 3, the third, sixth and ninth transfer of either sort
  // are interrupted.
  if (self.interruptEvery_ == 0 || ++self.transfers_ % self.interruptEvery_ != 0) return false;
  errno = EINTR;
  return true;
}

int SystemFaults::Open(const char* path, int flags, uint32_t mode) {
  if (Hit(kOpen)) return -1;
  return g_active->next_.open(path, flags, mode);
}

int SystemFaults::Close(int fd) {
  if (Hit(kClose)) {
    // The descriptor is released all the same, as Linux does.
    const int err = errno;
    g_active->next_.close(fd);
    // The real close may change errno, so the planned value is put back.
    errno = err;
    return -1;
  }
  return g_active->next_.close(fd);
}

int64_t SystemFaults::Read(int fd, void* buffer, size_t count) {
  // An interrupted read never reaches Hit, so it is not counted in calls_ and uses up no planned
  // failure.
  if (Interrupted() || Hit(kRead)) return -1;
  SystemFaults& self = *g_active;
  if (self.maxPerCall_ != 0 && count > self.maxPerCall_) count = self.maxPerCall_;
  return self.next_.read(fd, buffer, count);
}

int64_t SystemFaults::Write(int fd, const void* buffer, size_t count) {
  if (Interrupted() || Hit(kWrite)) return -1;
  SystemFaults& self = *g_active;
  if (self.maxPerCall_ != 0 && count > self.maxPerCall_) count = self.maxPerCall_;
  // Comes after the cut, so a transfer limit shortens discarded writes too.
  if (self.discardWrites_) {
    self.bytesWritten_ += count;
    return static_cast<int64_t>(count);
  }
  const int64_t written = self.next_.write(fd, buffer, count);
  // A result of -1 must not reach the unsigned total, where it would become a huge number.
  if (written > 0) self.bytesWritten_ += static_cast<uint64_t>(written);
  return written;
}

int64_t SystemFaults::Lseek(int fd, int64_t offset, int whence) {
  if (Hit(kLseek)) return -1;
  return g_active->next_.lseek(fd, offset, whence);
}

int SystemFaults::Fstat(int fd, dsc::osdep::winapi::FileStatus* status) {
  if (Hit(kFstat)) return -1;
  return g_active->next_.fstat(fd, status);
}

int SystemFaults::Ftruncate(int fd, int64_t length) {
  if (Hit(kFtruncate)) return -1;
  return g_active->next_.ftruncate(fd, length);
}

int SystemFaults::Fsync(int fd) {
  if (Hit(kFsync)) return -1;
  return g_active->next_.fsync(fd);
}

int SystemFaults::Unlink(const char* path) {
  if (Hit(kUnlink)) return -1;
  return g_active->next_.unlink(path);
}

int SystemFaults::Rename(const char* from, const char* to) {
  if (Hit(kRename)) return -1;
  return g_active->next_.rename(from, to);
}

}  // namespace hx::util::file::test
