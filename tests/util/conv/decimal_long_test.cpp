// Ten million number texts of at most 17 significant digits (and a million longer ones)
// converted by DecimalToDouble and by the C library's strtod, compared bit for bit.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "util/conv/support/DecimalCases.h"

namespace {

using conv_test::DecimalCaseKind;

struct LongRun {
  DecimalCaseKind kind;
  uint64_t count;
};

class DecimalToDoubleLong : public ::testing::TestWithParam<LongRun> {};

TEST_P(DecimalToDoubleLong, AgreesWithStrtodBitForBit) {
  constexpr int kThreads = 2;
  const LongRun run = GetParam();
  uint64_t mismatches[kThreads] = {};
  std::vector<std::string> examples[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint64_t seed = 0x5EED0000u + static_cast<uint64_t>(run.kind) * 16 + t;
      mismatches[t] =
          conv_test::CompareWithStrtod(run.kind, run.count / kThreads, seed, examples[t]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0u);
    for (const std::string& e : examples[t]) ADD_FAILURE() << e;
  }
}

// 10,000,000 texts of at most 17 significant digits, then 1,000,000 longer ones.
INSTANTIATE_TEST_SUITE_P(TenMillion, DecimalToDoubleLong,
                         ::testing::Values(LongRun{DecimalCaseKind::RandomDigits, 2'500'000},
                                           LongRun{DecimalCaseKind::RandomDouble, 2'000'000},
                                           LongRun{DecimalCaseKind::NearHalfway, 2'000'000},
                                           LongRun{DecimalCaseKind::ExactTie, 500'000},
                                           LongRun{DecimalCaseKind::PowerOfTwo, 1'000'000},
                                           LongRun{DecimalCaseKind::Subnormal, 1'000'000},
                                           LongRun{DecimalCaseKind::OverflowEdge, 500'000},
                                           LongRun{DecimalCaseKind::UnderflowEdge, 500'000},
                                           LongRun{DecimalCaseKind::LongDigits, 1'000'000}),
                         [](const auto& info) { return conv_test::KindName(info.param.kind); });

}  // namespace
