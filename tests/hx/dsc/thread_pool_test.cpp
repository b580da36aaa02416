// The library's thread pool: every task runs once, the thread limit holds, a
// failing task's exception reaches the caller, runs from several threads at
// once share the workers, posted work runs before the pool stops, a copy in
// pieces gives every byte, and a stopped pool still runs everything.
#include "hx/dsc/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hx/dsc/osdep/winapi/SystemCalls.h"

namespace hx::dsc {
namespace {

TEST(ThreadPool, EveryTaskRunsOnceWithinTheThreadLimit) {
  ThreadPool pool(6);
  for (const unsigned threads : {1u, 2u, 3u, 16u}) {
    for (const size_t count : {size_t{1}, size_t{5}, size_t{1000}}) {
      std::vector<std::atomic<int>> runs(count);
      std::atomic<int> running{0};
      std::atomic<int> most{0};
      pool.Run(count, threads, [&](size_t i) {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++runs[i];
        --running;
      });
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i], 1) << threads << " " << count;
      EXPECT_LE(most.load(), static_cast<int>(threads)) << threads << " " << count;
    }
  }
}

// The copy in pieces gives every byte, whatever the number of threads and
// wherever the end falls against a piece.
TEST(ThreadPool, CopyGivesEveryByteOnAnyNumberOfThreads) {
  ThreadPool pool(4);
  const size_t piece = ThreadPool::kCopyPiece;
  for (const size_t bytes : {size_t{0}, size_t{5}, piece, 3 * piece + 17}) {
    std::vector<unsigned char> from(bytes);
    for (size_t i = 0; i < bytes; ++i) from[i] = static_cast<unsigned char>(i * 131 + i / 4099);
    for (const unsigned threads : {1u, 2u, 7u}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, " << threads << " threads");
      std::vector<unsigned char> to(bytes + 1, 0xEE);
      pool.Copy(to.data(), from.data(), bytes, threads);
      EXPECT_TRUE(std::equal(from.begin(), from.end(), to.begin()));
      EXPECT_EQ(to[bytes], 0xEE);  // nothing past the end
    }
  }
}

TEST(ThreadPool, OneThreadRunsOnTheCaller) {
  ThreadPool pool(3);
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  pool.Run(50, 1, [&](size_t) { elsewhere = elsewhere || std::this_thread::get_id() != caller; });
  EXPECT_FALSE(elsewhere);
}

TEST(ThreadPool, TheFirstFailureReachesTheCallerAndLaterTasksAreSkipped) {
  ThreadPool pool(4);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.Run(10000, 5,
                        [&](size_t i) {
                          ++ran;
                          if (i == 3) throw std::runtime_error("task 3");
                        }),
               std::runtime_error);
  // On one thread the tasks run in order, so none after the failure runs.
  ran = 0;
  EXPECT_THROW(pool.Run(100, 1,
                        [&](size_t i) {
                          ++ran;
                          if (i == 3) throw std::runtime_error("task 3");
                        }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 4);
  // The pool works on after a failure.
  std::atomic<int> after{0};
  pool.Run(100, 5, [&](size_t) { ++after; });
  EXPECT_EQ(after.load(), 100);
}

TEST(ThreadPool, RunsFromSeveralThreadsShareTheWorkers) {
  ThreadPool pool(3);
  std::atomic<long> sum{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        pool.Run(64, 4, [&](size_t i) { sum += static_cast<long>(i); });
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(sum.load(), 6L * 20 * (63 * 64 / 2));
}

TEST(ThreadPool, AStoppedPoolRunsOnTheCaller) {
  ThreadPool pool(2);
  pool.Stop();
  EXPECT_EQ(pool.GetWorkerCount(), 0u);
  std::atomic<int> ran{0};
  pool.Run(30, 8, [&](size_t) { ++ran; });
  EXPECT_EQ(ran.load(), 30);
}

// Posted work runs on a worker, all of it before the pool stops, also when
// some of it throws; once stopped, the caller runs it at once.
TEST(ThreadPool, PostedWorkRunsOnAWorkerAndAllOfItBeforeTheStop) {
  ThreadPool pool(2);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::atomic<bool> onCaller{false};
  for (int i = 0; i < 200; ++i) {
    pool.Post([&, i] {
      if (std::this_thread::get_id() == caller) onCaller = true;
      ++ran;
      if (i % 50 == 0) throw std::runtime_error("posted");
    });
  }
  // Numbered tasks still run beside the posted work.
  std::atomic<int> tasks{0};
  pool.Run(20, 3, [&](size_t) { ++tasks; });
  EXPECT_EQ(tasks.load(), 20);
  pool.Stop();
  EXPECT_EQ(ran.load(), 200);
  EXPECT_FALSE(onCaller.load());

  bool here = false;
  pool.Post([&] { here = std::this_thread::get_id() == caller; });
  EXPECT_TRUE(here);
}

// The processors the system allows, else the hardware threads; PSM_THREADS
// over both; the process's pool has one worker fewer.
TEST(ThreadPool, ThreadsFollowTheUsableProcessors) {
  static int usable = 0;
  static const char* threads = nullptr;
  osdep::winapi::SystemCalls fake = osdep::winapi::GetSystemCalls();
  fake.usableProcessors = [] { return usable; };
  fake.getenv = [](const char* name) -> const char* {
    return std::string(name) == "PSM_THREADS" ? threads : nullptr;
  };
  const osdep::winapi::SystemCallsOverride guard(fake);
  usable = 3;
  EXPECT_EQ(ProcessorCount(), 3u);
  EXPECT_EQ(DefaultThreadCount(), 3u);
  EXPECT_EQ(ThreadPool::Acquire()->GetWorkerCount(), 2u);
  threads = "5";
  EXPECT_EQ(DefaultThreadCount(), 5u);
  threads = nullptr;
  usable = 0;  // not told
  EXPECT_EQ(ProcessorCount(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(ThreadPool, ThePoolIsSharedWhileHeldAndMadeAgainAfter) {
  std::shared_ptr<ThreadPool> first = ThreadPool::Acquire();
  EXPECT_EQ(ThreadPool::Acquire(), first);
  std::weak_ptr<ThreadPool> gone = first;
  first.reset();
  EXPECT_TRUE(gone.expired());  // its workers joined
  EXPECT_NE(ThreadPool::Acquire(), nullptr);
}

}  // namespace
}  // namespace hx::dsc
