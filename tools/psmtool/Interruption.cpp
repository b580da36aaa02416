/*
 * Keeps a register, guarded by one mutex, of what has to be undone if the process is interrupted.
 * Normal code adds and removes entries while a detached thread sleeps in sigwait; on a signal that
 * thread takes the lock, ends the children, deletes the files and exits. A forked child has no
 * such thread, so after StartInChild the calls for whole files switch to a fixed array that a real
 * signal handler can read. Partial files and children are tracked in the mutex-guarded register
 * alone.
 */
#include "tools/psmtool/Interruption.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace psmtool {

namespace {

namespace fs = std::filesystem;

struct Registry {
  std::mutex mutex;
  std::vector<std::string> files;
  // Partial files of a writer: the target path and what was there before.
  std::vector<std::pair<std::string, std::set<std::string>>> partials;
  std::vector<pid_t> children;
};

Registry& State() {
  static Registry registry;
  return registry;
}

sigset_t Signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// For "out/a.psm" this finds names such as "out/a.psm.1.partial". Errors go to ec and end the
// search with what was found so far, because an exception on the signal thread would end the
// process before its cleaning up.
std::set<std::string> PartialsNow(const std::string& path) {
  std::set<std::string> found;
  const fs::path p(path);
  // A bare file name has an empty parent path, which cannot be listed, so the current folder is
  // named instead.
  const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  const std::string prefix = p.filename().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() > 8 &&
        name.compare(name.size() - 8, 8, ".partial") == 0)
      found.insert(it->path().string());
  }
  return found;
}

// The exit status is 130 for SIGINT (2) and 143 for SIGTERM (15).
[[noreturn]] void CleanUpAndExit(int signal) {
  Registry& r = State();
  // The lock is held up to the exit: a job that the main thread reaps
  // meanwhile (ended by the SIGTERM below) must not let it go on to exit
  // with that job's status instead of the signal's.
  std::lock_guard lock(r.mutex);
  // All children are signalled before the first is waited for, so they end side by side. Files are
  // removed only after that, when no child can create them again.
  for (pid_t child : r.children) ::kill(child, SIGTERM);
  for (pid_t child : r.children) ::waitpid(child, nullptr, 0);
  for (const auto& f : r.files) std::remove(f.c_str());
  for (const auto& [path, before] : r.partials)
    for (const auto& f : PartialsNow(path))
      if (!before.count(f)) std::remove(f.c_str());
  const char message[] = "psmtool: interrupted\n";
  [[maybe_unused]] const auto written = ::write(2, message, sizeof message - 1);
  ::_exit(128 + signal);
}

// A forked child's files, for its signal handler: fixed storage, changed
// only while the signals are blocked.
constexpr size_t kPathBytes = 4096;
bool childMode = false;
char childFiles[Interruption::kChildFiles][kPathBytes];
volatile sig_atomic_t childCount = 0;

// Only unlink and _exit are called, both of which are allowed in a signal handler; allocating or
// locking here could deadlock.
extern "C" void RemoveChildFilesAndExit(int signal) {
  for (sig_atomic_t i = 0; i < childCount; ++i) ::unlink(childFiles[i]);
  ::_exit(128 + signal);
}

// Runs `change` with the two signals blocked.
template <typename F>
void Blocked(F change) {
  // The previous mask is put back instead of the signals being unblocked, so a caller that had
  // them blocked keeps them so.
  const sigset_t set = Signals();
  sigset_t old;
  ::pthread_sigmask(SIG_BLOCK, &set, &old);
  change();
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

// The child inherits the blocked signals from its parent. The handler is installed first and the
// signals unblocked last, so one that arrives in between waits and then finds the handler ready.
void Interruption::StartInChild() {
  childMode = true;
  childCount = 0;
  struct sigaction action {};
  action.sa_handler = RemoveChildFilesAndExit;
  sigemptyset(&action.sa_mask);
  // Each signal is held back while the handler runs for the other, so the removal is not
  // interrupted by a second one.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  const sigset_t set = Signals();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void Interruption::Start() {
  const sigset_t set = Signals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  {
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    r.files.clear();
    r.partials.clear();
    r.children.clear();
  }
  // The set is copied into the lambda because the thread outlives this call.
  std::thread([set] {
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    CleanUpAndExit(signal);
  }).detach();
}

void Interruption::RemoveOnSignal(const std::string& path) {
  if (childMode) {
    // The path needs room for its closing null, so the longest that can be registered has 4095
    // bytes.
    if (path.size() >= kPathBytes) return;
    Blocked([&] {
      if (childCount >= kChildFiles) return;
      std::memcpy(childFiles[childCount], path.c_str(), path.size() + 1);
      childCount = childCount + 1;
    });
    return;
  }
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  r.files.push_back(path);
}

void Interruption::Forget(const std::string& path) {
  if (childMode) {
    Blocked([&] {
      for (sig_atomic_t i = 0; i < childCount; ++i)
        if (path == childFiles[i]) {
          // The last entry fills the gap. With three entries and the first forgotten, the count
          // drops to 2 and the entry at index 2 is copied to index 0. One match is removed per
          // call, whereas the register below drops all equal paths.
          childCount = childCount - 1;
          if (i != childCount) std::memcpy(childFiles[i], childFiles[childCount], kPathBytes);
          return;
        }
    });
    return;
  }
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  r.files.erase(std::remove(r.files.begin(), r.files.end(), path), r.files.end());
}

void Interruption::RemovePartialsOf(const std::string& path) {
  auto before = PartialsNow(path);
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  r.partials.emplace_back(path, std::move(before));
}

void Interruption::ForgetPartialsOf(const std::string& path) {
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.partials, [&](const auto& p) { return p.first == path; });
}

pid_t Interruption::ForkChild() {
  Registry& r = State();
  // CleanUpAndExit needs the same lock, so it runs either before the fork or after the child is
  // listed. A failed fork (-1) and the child's own 0 are not recorded.
  std::unique_lock lock(r.mutex);
  const pid_t pid = ::fork();
  if (pid > 0) r.children.push_back(pid);
  // The child's copy of the lock was taken by the thread it copies.
  lock.unlock();
  return pid;
}

// To be called once the child has been reaped: its number can then be given to an unrelated
// process, which the signal thread would otherwise kill.
void Interruption::ForgetChild(pid_t child) {
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  std::erase(r.children, child);
}

}  // namespace psmtool
