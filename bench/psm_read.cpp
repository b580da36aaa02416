// Reads a measurement file through the loaded plug-in, the way a program
// using the client API does: every value of every channel, channel after
// channel, in chunks of a million values. Prints the number of values, a
// checksum (the sum of the bit patterns of the values that are numbers, the
// same in any order) and the seconds taken. The checksum's own additions are
// not timed: the peers add up their values after their clocks stop too.
//
//   psm_read FILE                 read every channel
//   psm_read FILE --write OUT     read every channel, then write the same
//                                 content to OUT through Client::Create
//                                 (only the writing is timed)
//   psm_read FILE --channels N    read only the first N channels of each
//                                 group
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "host/Client.h"

namespace {

constexpr uint64_t kChunk = 1000000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool write = argc == 4 && std::string(argv[2]) == "--write";
  const bool some = argc == 4 && std::string(argv[2]) == "--channels";
  if (argc != 2 && !write && !some) {
    std::cerr << "usage: psm_read FILE [--write OUT | --channels N]\n";
    return 2;
  }
  const size_t most = some ? std::stoul(argv[3]) : SIZE_MAX;
  try {
    const std::string plugin = psm::host::Client::FindPlugin(argv[0]);
    if (plugin.empty()) {
      std::cerr << "psm_read: no libpsm_plugin.so next to the program\n";
      return 1;
    }
    psm::host::Client client(plugin);
    psm::host::MeasurementSpec plan;

    const auto started = std::chrono::steady_clock::now();
    uint64_t values = 0;
    uint64_t sum = 0;  // of the values' bit patterns: the same in any order
    std::chrono::steady_clock::duration summing{};
    {
      auto measurement = client.Open(argv[1]);
      const auto& groups = measurement->Groups();
      for (size_t g = 0; g < groups.size(); ++g) {
        psm::host::GroupSpec group;
        group.name = groups[g].name;
        for (size_t c = 0; c < std::min(most, groups[g].channels.size()); ++c) {
          const psm::host::ChannelInfo& info = groups[g].channels[c];
          psm::host::ChannelSpec channel;
          if (write) {
            channel.name = info.name;
            channel.unit = info.unit;
            channel.xName = info.xName;
            channel.xUnit = info.xUnit;
            channel.x0 = info.x0;
            channel.deltaX = info.deltaX;
            channel.samples = info.samples;
            channel.values.reserve(info.valueCount);
          }
          measurement->ReadAll(g, c, kChunk, [&](const double* chunk, size_t n) {
            values += n;
            const auto adding = std::chrono::steady_clock::now();
            for (size_t i = 0; i < n; ++i) {
              if (!std::isnan(chunk[i])) sum += std::bit_cast<uint64_t>(chunk[i]);
            }
            summing += std::chrono::steady_clock::now() - adding;
            if (write) channel.values.insert(channel.values.end(), chunk, chunk + n);
          });
          if (write) group.channels.push_back(std::move(channel));
        }
        if (write) plan.groups.push_back(std::move(group));
      }
    }
    const double readSeconds = Seconds(started) - std::chrono::duration<double>(summing).count();
    std::printf("values %llu checksum %016llx read %.3f s\n",
                static_cast<unsigned long long>(values), static_cast<unsigned long long>(sum),
                readSeconds);
    if (write) {
      psm::host::CreateOptions options;
      const auto writing = std::chrono::steady_clock::now();
      client.Create(argv[3], plan, options);
      std::printf("write %.3f s\n", Seconds(writing));
    }
  } catch (const std::exception& error) {
    std::cerr << "psm_read: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
