#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace conv_test {

// Runs the long comparisons on two threads: part(t) compares its half (t is 0 or 1, for its
// seed), returns its mismatches and keeps the first few in `examples`; every one fails the test.
template <class Part>
void ExpectNoMismatchesOnTwoThreads(Part part) {
  constexpr int kThreads = 2;
  uint64_t mismatches[kThreads] = {};
  std::vector<std::string> examples[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { mismatches[t] = part(t, examples[t]); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0u);
    for (const std::string& e : examples[t]) ADD_FAILURE() << e;
  }
}

}  // namespace conv_test
