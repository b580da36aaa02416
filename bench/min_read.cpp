// The practical limit of reading the data: splits the data lines of a
// measurement file (the lines after the heading line "X_Value...") at Tabs
// and converts each field with std::from_chars, nothing more. Prints the
// number of values, their checksum and the seconds taken.
//
//   min_read FILE
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: min_read FILE\n";
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "min_read: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<char> buffer(1u << 22);
  size_t kept = 0;  // bytes of an unfinished line at the buffer's start
  bool inData = false;
  uint64_t values = 0;
  uint64_t sum = 0;  // of the values' bit patterns: the same in any order
  auto line = [&](const char* begin, const char* end) {
    if (!inData) {
      inData = end - begin >= 7 && std::string(begin, 7) == "X_Value";
      return;
    }
    // The X column first (split, not converted: it is no channel), then the
    // channels; the comment field is no number.
    const char* field = begin;
    for (size_t index = 0; field <= end; ++index) {
      const char* stop = field;
      while (stop < end && *stop != '\t') ++stop;
      double value = 0;
      if (index != 0 && std::from_chars(field, stop, value).ec == std::errc()) {
        sum += std::bit_cast<uint64_t>(value);
        ++values;
      }
      field = stop + 1;
    }
  };
  for (;;) {
    file.read(buffer.data() + kept, static_cast<std::streamsize>(buffer.size() - kept));
    const size_t size = kept + static_cast<size_t>(file.gcount());
    if (size == kept) break;
    const char* begin = buffer.data();
    const char* end = begin + size;
    const char* start = begin;
    for (const char* p = begin; p < end; ++p) {
      if (*p == '\n') {
        const char* stop = p > start && p[-1] == '\r' ? p - 1 : p;
        line(start, stop);
        start = p + 1;
      }
    }
    kept = static_cast<size_t>(end - start);
    std::copy(start, end, buffer.data());
    if (kept == buffer.size()) buffer.resize(buffer.size() * 2);
  }
  if (kept != 0) line(buffer.data(), buffer.data() + kept);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("values %llu checksum %016llx read %.3f s\n", static_cast<unsigned long long>(values),
              static_cast<unsigned long long>(sum), seconds);
  return 0;
}
