// Fault injection for the file-layer tests through the platform layer's
// table of system calls: makes the n-th call of a kind fail with an errno,
// cuts transfers short, interrupts calls, or swallows writes. Installed for
// its lifetime on top of the table in force; calls not failed go on to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "hx/dsc/osdep/winapi/SystemCalls.h"

namespace hx::util::file::test {

class SystemFaults {
 public:
  enum Call {
    kOpen,
    kClose,
    kRead,
    kWrite,
    kLseek,
    kFstat,
    kFtruncate,
    kFsync,
    kUnlink,
    kRename,
    kCallKinds
  };

  SystemFaults();
  ~SystemFaults();
  SystemFaults(const SystemFaults&) = delete;
  SystemFaults& operator=(const SystemFaults&) = delete;

  // The nth call of the kind from now on (1: the next) fails with err; with
  // persistent every later one too.
  void Fail(Call call, int nth, int err, bool persistent = false);
  // Calls of the kind made since installation.
  int Calls(Call call) const { return calls_[call]; }

  // Reads and writes move at most this many bytes per call (0: no limit).
  void LimitTransfers(size_t maxPerCall) { maxPerCall_ = maxPerCall; }
  // Every nth read and write is interrupted (EINTR) first.
  void InterruptEvery(int nth) { interruptEvery_ = nth; }
  // Writes report their whole count without writing anything.
  void DiscardWrites() { discardWrites_ = true; }
  uint64_t BytesWritten() const { return bytesWritten_; }

 private:
  struct Plan {
    int failAt = 0;
    int err = 0;
    bool persistent = false;
  };

  // True (errno set) when this call is to fail.
  static bool Hit(Call call);
  static bool Interrupted();

  static int Open(const char* path, int flags, uint32_t mode);
  static int Close(int fd);
  static int64_t Read(int fd, void* buffer, size_t count);
  static int64_t Write(int fd, const void* buffer, size_t count);
  static int64_t Lseek(int fd, int64_t offset, int whence);
  static int Fstat(int fd, dsc::osdep::winapi::FileStatus* status);
  static int Ftruncate(int fd, int64_t length);
  static int Fsync(int fd);
  static int Unlink(const char* path);
  static int Rename(const char* from, const char* to);

  dsc::osdep::winapi::SystemCalls next_;
  Plan plans_[kCallKinds] = {};
  int calls_[kCallKinds] = {};
  size_t maxPerCall_ = 0;
  int interruptEvery_ = 0;
  int transfers_ = 0;
  bool discardWrites_ = false;
  uint64_t bytesWritten_ = 0;
  SystemFaults* previous_;
  std::optional<dsc::osdep::winapi::SystemCallsOverride> guard_;
};

}  // namespace hx::util::file::test
