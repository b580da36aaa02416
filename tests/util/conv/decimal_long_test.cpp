// Ten million number texts of at most 17 significant digits, a million longer ones of up to 40,
// and half a million of 18 to 1,200 digits near halfway points (on every path a text takes:
// narrow, UTF-16, the numeric format in place, with a decimal comma and narrowed first),
// converted by DecimalToDouble or the numeric format and by the C library's strtod of the whole
// text, compared bit for bit.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/conv/support/DecimalCases.h"
#include "util/conv/support/OnTwoThreads.h"

namespace {

using conv_test::ConversionPath;
using conv_test::DecimalCaseKind;

struct LongRun {
  DecimalCaseKind kind;
  ConversionPath path;
  uint64_t count;
};

class DecimalToDoubleLong : public ::testing::TestWithParam<LongRun> {};

TEST_P(DecimalToDoubleLong, AgreesWithStrtodBitForBit) {
  const LongRun run = GetParam();
  conv_test::ExpectNoMismatchesOnTwoThreads([&](int t, std::vector<std::string>& examples) {
    const uint64_t seed = 0x5EED0000u + static_cast<uint64_t>(run.kind) * 16 +
                          static_cast<uint64_t>(run.path) * 256 + static_cast<uint64_t>(t);
    return conv_test::CompareWithStrtod(run.kind, run.path, run.count / 2, seed, examples);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Millions, DecimalToDoubleLong,
    ::testing::Values(LongRun{DecimalCaseKind::RandomDigits, ConversionPath::Narrow, 2'500'000},
                      LongRun{DecimalCaseKind::RandomDouble, ConversionPath::Narrow, 2'000'000},
                      LongRun{DecimalCaseKind::NearHalfway, ConversionPath::Narrow, 2'000'000},
                      LongRun{DecimalCaseKind::ExactTie, ConversionPath::Narrow, 500'000},
                      LongRun{DecimalCaseKind::PowerOfTwo, ConversionPath::Narrow, 1'000'000},
                      LongRun{DecimalCaseKind::Subnormal, ConversionPath::Narrow, 1'000'000},
                      LongRun{DecimalCaseKind::OverflowEdge, ConversionPath::Narrow, 500'000},
                      LongRun{DecimalCaseKind::UnderflowEdge, ConversionPath::Narrow, 500'000},
                      LongRun{DecimalCaseKind::LongDigits, ConversionPath::Narrow, 1'000'000},
                      LongRun{DecimalCaseKind::LongHalfway, ConversionPath::Narrow, 200'000},
                      LongRun{DecimalCaseKind::LongHalfway, ConversionPath::Wide, 100'000},
                      LongRun{DecimalCaseKind::LongHalfway, ConversionPath::InPlace, 100'000},
                      LongRun{DecimalCaseKind::LongHalfway, ConversionPath::DecimalComma, 50'000},
                      LongRun{DecimalCaseKind::LongHalfway, ConversionPath::NarrowedFirst, 50'000},
                      LongRun{DecimalCaseKind::RandomDigits, ConversionPath::Bytes, 2'000'000},
                      LongRun{DecimalCaseKind::RandomDouble, ConversionPath::Bytes, 2'000'000},
                      LongRun{DecimalCaseKind::NearHalfway, ConversionPath::Bytes, 500'000},
                      LongRun{DecimalCaseKind::LongHalfway, ConversionPath::Bytes, 50'000}),
    [](const auto& info) {
      return std::string(conv_test::KindName(info.param.kind)) + "_" +
             conv_test::PathName(info.param.path);
    });

}  // namespace
