// The library's threads: one small pool per process, started when a first
// holder asks for it and joined when the last holder lets it go (an open file
// holds it while it may decode in parallel) or, at the latest, when the
// library is unloaded. Work is handed out as numbered tasks; the calling
// thread takes tasks too, so a pool without workers still runs everything.
// Work nobody waits for (freeing large blocks) can be posted to run on a
// worker when one is free; the pool runs all of it before it stops.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hx::dsc {

class ThreadPool {
 public:
  // The process's pool, made on the first call after the last holder went:
  // one worker fewer than ProcessorCount().
  static std::shared_ptr<ThreadPool> Acquire();

  explicit ThreadPool(unsigned workers);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  // Runs task(i) for every i below count, on at most `threads` threads at
  // once (the caller's included), and returns when all have ended. The first
  // exception a task throws is thrown here once every task has ended or been
  // passed over (after a failure the tasks not yet started are skipped).
  // Calls from several threads at once share the workers.
  void Run(size_t count, unsigned threads, const std::function<void(size_t)>& task);
  // Copies `bytes` bytes from `from` to `to` (not overlapping) in pieces of
  // kCopyPiece on at most `threads` threads: the first touch of fresh memory
  // costs the kernel's page work, which threads share.
  static constexpr size_t kCopyPiece = size_t{1} << 20;
  void Copy(void* to, const void* from, size_t bytes, unsigned threads);
  // Whether a copy of `bytes` on `threads` threads is worth Copy (and the
  // pool): below four pieces one thread copies it as fast.
  static constexpr bool CopiesOnThreads(size_t bytes, unsigned threads) {
    return threads > 1 && bytes >= 4 * kCopyPiece;
  }

  unsigned GetWorkerCount() const { return static_cast<unsigned>(workers_.size()); }
  // Runs `work` on a worker, ahead of the numbered tasks, and returns at once;
  // a pool without workers runs it on the caller. What `work` throws is
  // dropped.
  void Post(std::function<void()> work);

  // Ends and joins the workers; later runs take place on the caller's thread.
  void Stop();

 private:
  struct Job;
  void Work();
  // Runs tasks of the job until none is left to start.
  static void RunTasks(Job& job);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::deque<std::function<void()>> posted_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

// The number of threads a decode may use unless told otherwise: PSM_THREADS
// when it holds a number from 1 up, else ProcessorCount().
unsigned DefaultThreadCount();

// The processors the process may run on: those of its CPU affinity (a
// process pinned to two cores, or a container given two, uses two), else
// the machine's hardware threads.
unsigned ProcessorCount();

}  // namespace hx::dsc
