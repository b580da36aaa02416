// DecimalToDouble against the C library's strtod and std::from_chars on the same texts, and
// the numeric format's ToDouble on the same texts in UTF-16 and ToDoubleBytes on their bytes, as
// the block reader hands them over; and the other way, DoubleToText against the shortest
// std::to_chars on the values of the texts.

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "util/conv/DecimalToDouble.h"
#include "util/conv/DoubleToText.h"
#include "util/conv/INumericFormat.h"

namespace {

enum Inputs { kSeventeenDigits, kSixDigits, kMeasurement, kExact, kNineteenDigits };

const char* const kInputNames[] = {"17 digits", "6 digits", "measurement", "exact", "19 digits"};

// 17 digits: random finite doubles written so that they read back exactly; 6 digits: the same
// values rounded to six digits; measurement: the fixed-point texts a data file typically holds;
// exact: the exact decimal expansions of random single-precision values between 1e-6 and 1e6
// (up to about 50 significant digits), as other programs write them; 19 digits: random doubles
// written with 19 significant digits, the most that the common path reads.
const std::vector<std::string>& Texts(int inputs) {
  static const std::array<std::vector<std::string>, 5> sets = [] {
    std::array<std::vector<std::string>, 5> result;
    std::mt19937_64 random(2024);
    char text[128];
    while (result[0].size() < 10000) {
      const double d = std::bit_cast<double>(random() & 0x7FFFFFFFFFFFFFFFull);
      if (!std::isfinite(d)) continue;
      std::snprintf(text, sizeof text, "%.17g", (random() & 1) != 0 ? d : -d);
      result[0].emplace_back(text);
      std::snprintf(text, sizeof text, "%.6g", d);
      result[1].emplace_back(text);
      const double sample = std::uniform_real_distribution<double>(-1000.0, 1000.0)(random);
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 7), sample);
      result[2].emplace_back(text);
    }
    // A generator of its own, so that the other sets stay as they were.
    std::mt19937_64 singles(2025);
    while (result[3].size() < 10000) {
      const float single = std::ldexp(std::uniform_real_distribution<float>(0.5f, 1.0f)(singles),
                                      static_cast<int>(singles() % 40) - 20);
      std::snprintf(text, sizeof text, "%.60e", static_cast<double>(single));
      std::string exact = text;
      const size_t e = exact.find('e');
      const size_t last = exact.find_last_not_of('0', e - 1);
      result[3].push_back(exact.substr(0, last + 1) + exact.substr(e));
    }
    std::mt19937_64 nineteen(2026);
    while (result[4].size() < 10000) {
      const double d = std::bit_cast<double>(nineteen() & 0x7FFFFFFFFFFFFFFFull);
      if (!std::isfinite(d)) continue;
      std::snprintf(text, sizeof text, "%.18e", d);
      result[4].emplace_back(text);
    }
    return result;
  }();
  return sets[inputs];
}

template <class Convert>
void Run(benchmark::State& state, Convert convert) {
  const std::vector<std::string>& texts = Texts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& text : texts) benchmark::DoNotOptimize(convert(text));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
  state.SetLabel(kInputNames[state.range(0)]);
}

void BM_DecimalToDouble(benchmark::State& state) {
  Run(state, [](const std::string& t) { return hx::util::conv::DecimalToDouble(t.c_str()); });
}

void BM_Strtod(benchmark::State& state) {
  Run(state, [](const std::string& t) { return std::strtod(t.c_str(), nullptr); });
}

void BM_FromChars(benchmark::State& state) {
  Run(state, [](const std::string& t) {
    double value = 0;
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
  });
}

// The texts side by side in one array of units, as tokens lie in the block reader's buffer.
void BM_NumericFormatToDouble(benchmark::State& state) {
  std::u16string units;
  std::vector<std::pair<size_t, uint32_t>> tokens;  // start, length
  for (const std::string& text : Texts(static_cast<int>(state.range(0)))) {
    tokens.emplace_back(units.size(), static_cast<uint32_t>(text.size()));
    units.append(text.begin(), text.end());
    units.push_back(0);
  }
  hx::util::conv::INumericFormat* format = hx::util::conv::CreateNumericFormat();
  for (auto _ : state) {
    for (const auto& [start, length] : tokens) {
      benchmark::DoNotOptimize(format->ToDouble(units.data() + start, length));
    }
  }
  format->Release();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tokens.size()));
  state.SetLabel(kInputNames[state.range(0)]);
}

// The bytes side by side in one buffer, as a single-byte file's tokens lie in the stream's.
void BM_NumericFormatToDoubleBytes(benchmark::State& state) {
  std::string bytes;
  std::vector<std::pair<size_t, uint32_t>> tokens;  // start, length
  for (const std::string& text : Texts(static_cast<int>(state.range(0)))) {
    tokens.emplace_back(bytes.size(), static_cast<uint32_t>(text.size()));
    bytes += text;
    bytes += '\t';
  }
  hx::util::conv::INumericFormat* format = hx::util::conv::CreateNumericFormat();
  for (auto _ : state) {
    for (const auto& [start, length] : tokens) {
      benchmark::DoNotOptimize(format->ToDoubleBytes(bytes.data() + start, length));
    }
  }
  format->Release();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tokens.size()));
  state.SetLabel(kInputNames[state.range(0)]);
}

template <class Write>
void RunText(benchmark::State& state, Write write) {
  std::vector<double> values;
  for (const std::string& text : Texts(static_cast<int>(state.range(0)))) {
    values.push_back(std::strtod(text.c_str(), nullptr));
  }
  char out[64];
  for (auto _ : state) {
    for (const double value : values) {
      benchmark::DoNotOptimize(write(value, out));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
  state.SetLabel(kInputNames[state.range(0)]);
}

void BM_DoubleToText(benchmark::State& state) {
  RunText(state, [](double value, char* out) { return hx::util::conv::DoubleToText(value, out); });
}

void BM_ToCharsShortest(benchmark::State& state) {
  RunText(state, [](double value, char* out) { return std::to_chars(out, out + 64, value).ptr; });
}

BENCHMARK(BM_DecimalToDouble)->DenseRange(kSeventeenDigits, kNineteenDigits);
BENCHMARK(BM_NumericFormatToDoubleBytes)->DenseRange(kSeventeenDigits, kNineteenDigits);
BENCHMARK(BM_DoubleToText)->DenseRange(kSeventeenDigits, kNineteenDigits);
BENCHMARK(BM_ToCharsShortest)->DenseRange(kSeventeenDigits, kNineteenDigits);
BENCHMARK(BM_NumericFormatToDouble)->DenseRange(kSeventeenDigits, kNineteenDigits);
BENCHMARK(BM_Strtod)->DenseRange(kSeventeenDigits, kNineteenDigits);
BENCHMARK(BM_FromChars)->DenseRange(kSeventeenDigits, kNineteenDigits);

}  // namespace

BENCHMARK_MAIN();
