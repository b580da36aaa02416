/*
 * Runs numbered tasks on a shared set of workers plus the calling thread. Run queues a Job, wakes
 * the workers and takes tasks itself through RunTasks; the Job's atomic counter hands out the
 * indices, and Run returns once the finished count reaches the total. Work is the workers' loop:
 * posted work first, then a stop request, then queued jobs. The pool's mutex guards the two
 * queues, the stop flag and each job's thread count, while a job's own mutex guards its finished
 * count and error.
 */
#include "hx/dsc/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <new>

#include "hx/dsc/osdep/winapi/SystemCalls.h"

namespace hx::dsc {

struct ThreadPool::Job {
  size_t count = 0;
  unsigned maxThreads = 1;
  // Points at the caller's function, not a copy. That holds because Run does not return before
  // every index is finished, and a thread arriving later draws an index past count and never calls
  // it.
  const std::function<void(size_t)>* task = nullptr;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  // Guarded by the pool's mutex.
  unsigned threads = 0;
  // Guarded by done.
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  size_t finished = 0;
  std::exception_ptr error;
};

namespace {

// The pool while someone holds it; the library's unload stops one that a
// host left open, so that no thread runs code that is about to be unmapped.
struct PoolRegistry {
  std::mutex mutex;
  // Weak, so the registry does not keep the pool alive: the last outside holder destroys it, and
  // the next Acquire builds a new one.
  std::weak_ptr<ThreadPool> pool;
  ~PoolRegistry() {
    if (std::shared_ptr<ThreadPool> held = pool.lock()) held->Stop();
  }
};

PoolRegistry& Registry() {
  static PoolRegistry registry;
  return registry;
}

}  // namespace

std::shared_ptr<ThreadPool> ThreadPool::Acquire() {
  PoolRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::shared_ptr<ThreadPool> pool = registry.pool.lock();
  if (!pool) {
    // One fewer because the thread calling Run works too: 4 processors give 3 workers.
    // ProcessorCount() is at least 1, so the subtraction cannot wrap.
    pool = std::make_shared<ThreadPool>(ProcessorCount() - 1);
    registry.pool = pool;
  }
  return pool;
}

ThreadPool::ThreadPool(unsigned workers) {
  workers_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers than asked for (the system refused a thread): the
    // callers' threads make up for them.
  }
}

ThreadPool::~ThreadPool() {
  Stop();
}

void ThreadPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a worker between testing its wait condition and falling asleep
    // cannot miss the notification that follows.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  }
  workers_.clear();
}

void ThreadPool::RunTasks(Job& job) {
  for (;;) {
    // Relaxed order is enough: the increment alone makes each index unique, and results are
    // published through doneMutex below.
    const size_t index = job.next.fetch_add(1, std::memory_order_relaxed);
    if (index >= job.count) return;
    std::exception_ptr error;
    if (!job.failed.load(std::memory_order_relaxed)) {
      try {
        (*job.task)(index);
      } catch (...) {
        error = std::current_exception();
        job.failed.store(true, std::memory_order_relaxed);
      }
    }
    // Skipped tasks are counted as well; otherwise finished would never reach count after a
    // failure and Run would wait forever.
    std::lock_guard<std::mutex> lock(job.doneMutex);
    if (error && !job.error) job.error = error;
    if (++job.finished == job.count) job.doneSignal.notify_all();
  }
}

void ThreadPool::Copy(void* to, const void* from, size_t bytes, unsigned threads) {
  auto* const target = static_cast<char*>(to);
  const auto* const source = static_cast<const char*>(from);
  // Rounds up to whole pieces: 2.5 MiB makes 3 pieces, the last copying the remaining 0.5 MiB.
  // Zero bytes make zero pieces, and Run returns at once.
  Run((bytes + kCopyPiece - 1) / kCopyPiece, threads, [&](size_t piece) {
    const size_t first = piece * kCopyPiece;
    std::memcpy(target + first, source + first, std::min(kCopyPiece, bytes - first));
  });
}

void ThreadPool::Post(std::function<void()> work) {
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && !workers_.empty()) {
      try {
        posted_.push_back(std::move(work));
        queued = true;
      } catch (const std::bad_alloc&) {
        // Run here instead.
      }
    }
  }
  if (queued) {
    wake_.notify_one();
    return;
  }
  try {
    if (work) work();
  } catch (...) {
  }
}

void ThreadPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty() || !posted_.empty(); });
    if (!posted_.empty()) {
      std::function<void()> work = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      try {
        work();
      } catch (...) {
      }
      // Cleared before the mutex is taken again, so destructors of captured objects do not run
      // under the pool's lock.
      work = nullptr;  // what it holds goes on this thread too
      lock.lock();
      continue;
    }
    // Tested only after posted_ was found empty, so work accepted by Post still runs before the
    // worker leaves.
    if (stopping_) return;
    // The first job that still has tasks and room for one more thread.
    std::shared_ptr<Job> job;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      // No index is left to hand out, though some tasks may still be running. Dropping the job
      // here means Run may no longer find it in the queue, which its own search allows for.
      if ((*it)->next.load(std::memory_order_relaxed) >= (*it)->count) {
        it = jobs_.erase(it);
        continue;
      }
      if ((*it)->threads < (*it)->maxThreads) {
        job = *it;
        break;
      }
      ++it;
    }
    if (!job) {
      // Every queued job has all the threads it may use.
      wake_.wait(lock);
      continue;
    }
    ++job->threads;
    lock.unlock();
    RunTasks(*job);
    lock.lock();
    --job->threads;
  }
}

void ThreadPool::Run(size_t count, unsigned threads, const std::function<void(size_t)>& task) {
  if (count == 0) return;
  auto job = std::make_shared<Job>();
  job->count = count;
  job->maxThreads = std::max(1u, threads);
  job->task = &task;
  job->threads = 1;  // the caller
  const bool share = job->maxThreads > 1 && count > 1;
  if (share) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && !workers_.empty()) jobs_.push_back(job);
  }
  if (share) wake_.notify_all();
  RunTasks(*job);
  {
    std::unique_lock<std::mutex> lock(job->doneMutex);
    // The caller has run out of indices, but workers may still be inside their last tasks, which
    // use the caller's function and data.
    job->doneSignal.wait(lock, [&] { return job->finished == job->count; });
  }
  if (share) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
      if (*it == job) {
        jobs_.erase(it);
        break;
      }
    }
  }
  // Workers parked because this job was full may take another one now.
  wake_.notify_all();
  if (job->error) std::rethrow_exception(job->error);
}

unsigned DefaultThreadCount() {
  if (const char* text = osdep::winapi::GetSystemCalls().getenv("PSM_THREADS")) {
    unsigned value = 0;
    const char* end = text + std::strlen(text);
    // The whole text must be a number: "8" gives 8, while "8x" stops before end and "0" fails the
    // range test, so both fall back to ProcessorCount().
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec == std::errc() && ptr == end && value >= 1) return value;
  }
  return ProcessorCount();
}

unsigned ProcessorCount() {
  const int usable = osdep::winapi::GetSystemCalls().usableProcessors();
  if (usable > 0) return static_cast<unsigned>(usable);
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace hx::dsc
