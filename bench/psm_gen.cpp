// Writes a large measurement file for the benchmarks: mode One, Tab
// separators, CR LF line ends, `lines` data lines of `channels` channels.
// The values come from a fixed-seed generator, so every run writes the same
// bytes. With multi headings the segment is one block of all lines; without,
// the lines form blocks of 1000 lines (every channel 1000 samples).
//
//   psm_gen FILE LINES CHANNELS [multi|single]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// 64-bit linear congruential generator (Knuth's MMIX constants).
struct Lcg {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;
  }
};

void AppendDouble(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: psm_gen FILE LINES CHANNELS [multi|single]\n";
    return 2;
  }
  const uint64_t lines = std::strtoull(argv[2], nullptr, 10);
  const uint64_t channels = std::strtoull(argv[3], nullptr, 10);
  const bool multi = argc < 5 || std::string(argv[4]) != "single";
  if (lines == 0 || channels == 0) {
    std::cerr << "psm_gen: LINES and CHANNELS must be positive\n";
    return 2;
  }
  const uint64_t samples = multi ? lines : (lines < 1000 ? lines : 1000);
  const uint64_t dataLines = multi ? lines : lines / samples * samples;
  const double deltaX = 0.001;

  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  if (!file) {
    std::cerr << "psm_gen: cannot write " << argv[1] << "\n";
    return 1;
  }
  std::string out;
  out += "Plimsor Measurement\t\r\nWriter_Version\t0.92\r\nReader_Version\t1\r\n";
  out += "Separator\tTab\r\n";
  out += multi ? "Multi_Headings\tYes\r\n" : "Multi_Headings\tNo\r\n";
  out += "X_Columns\tOne\r\nTime_Pref\tRelative\r\nDate\t2024/03/05\r\nTime\t14:07:09.250\r\n";
  out += "***End_of_Header***\t\r\n\r\n";
  auto row = [&](const std::string& key, const std::string& entry) {
    out += key;
    for (uint64_t c = 0; c < channels; ++c) out += "\t" + entry;
    out += "\t\r\n";
  };
  out += "Channels\t" + std::to_string(channels);
  for (uint64_t c = 0; c < channels; ++c) out += "\t";
  out += "\r\n";
  row("Samples", std::to_string(samples));
  row("Date", "2024/03/05");
  row("Time", "14:07:09.250");
  row("Y_Unit_Label", "V");
  row("X_Dimension", "Time");
  row("X0", "0");
  row("Delta_X", "0.001");
  out += "***End_of_Header***\r\nX_Value";
  for (uint64_t c = 0; c < channels; ++c) out += "\tC" + std::to_string(c + 1);
  out += "\tComment\r\n";

  Lcg random;
  for (uint64_t line = 0; line < dataLines; ++line) {
    AppendDouble(out, static_cast<double>(line) * deltaX);
    for (uint64_t c = 0; c < channels; ++c) {
      out += '\t';
      // Four decimals and up to five integer digits, as a logger writes them.
      const int64_t units = static_cast<int64_t>(random.Next() % 2000000001) - 1000000000;
      AppendDouble(out, static_cast<double>(units) / 1e4);
    }
    if (line % samples == 0) out += "\tBench";
    out += "\r\n";
    if (out.size() > (1u << 22)) {
      file.write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
  }
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return file ? 0 : 1;
}
