// What happens on Ctrl-C (SIGINT) or SIGTERM: files being written are
// removed, child processes are ended, and the process ends with status 128
// plus the signal's number. A thread waits for the signals, so the cleaning
// up runs as ordinary code, not in a signal handler.
#pragma once

#include <sys/types.h>

#include <string>

namespace psmtool {

class Interruption {
 public:
  // Blocks the two signals in the calling thread and every thread started
  // after it, and starts the thread that waits for them. Call it first in
  // main, before any other thread exists.
  static void Start();
  // In a forked child, which starts no thread (a child of a process with
  // threads may not): a signal handler removes the files registered here,
  // at most kChildFiles at a time.
  static void StartInChild();
  static constexpr int kChildFiles = 16;

  // A file to remove on a signal, until forgotten.
  static void RemoveOnSignal(const std::string& path);
  static void Forget(const std::string& path);
  // The files "PATH.*.partial" that a writer makes beside PATH, new since
  // this call: removed on a signal until forgotten.
  static void RemovePartialsOf(const std::string& path);
  static void ForgetPartialsOf(const std::string& path);
  // fork(), with the child known to the handler (which ends it on a signal)
  // before a signal can be handled: a child forked just before the signal
  // would otherwise run on, and leave its files, after psmtool has ended.
  static pid_t ForkChild();
  static void ForgetChild(pid_t child);
};

}  // namespace psmtool
