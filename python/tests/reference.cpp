// Reads a measurement file through the C++ client and prints what the
// Python package must give for it, as JSON: the root, every group and
// channel with its properties, and every value as the hexadecimal bit
// pattern of its double, so that the tests compare bit for bit.
//
//   psm_py_reference FILE [--display-x]
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/Client.h"

namespace {

nlohmann::json Date(const psm::host::DateTime& t) {
  if (!t.valid) return nullptr;
  return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction};
}

std::string Bits(double value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--display-x")) {
    std::cerr << "usage: psm_py_reference FILE [--display-x]\n";
    return 2;
  }
  try {
    psm::host::Client client(psm::host::Client::FindPlugin(argv[0]));
    psm::host::OpenOptions options;
    options.displayXChannels = argc == 3;
    const auto file = client.Open(argv[1], options);
    const psm::host::RootInfo& root = file->Root();
    nlohmann::json out = {{"name", root.name},
                          {"description", root.description},
                          {"author", root.author},
                          {"datetime", Date(root.dateTime)},
                          {"groups", nlohmann::json::array()}};
    const auto& groups = file->Groups();
    for (size_t g = 0; g < groups.size(); ++g) {
      nlohmann::json group = {{"name", groups[g].name}, {"channels", nlohmann::json::array()}};
      for (size_t c = 0; c < groups[g].channels.size(); ++c) {
        const psm::host::ChannelInfo& ch = groups[g].channels[c];
        std::vector<std::string> values;
        file->ReadAll(g, c, 1000, [&](const double* v, size_t n) {
          for (size_t i = 0; i < n; ++i) values.push_back(Bits(v[i]));
        });
        group["channels"].push_back({{"name", ch.name},
                                     {"unit", ch.unit},
                                     {"has_waveform", ch.hasWaveform},
                                     {"samples", ch.samples},
                                     {"x0", ch.x0},
                                     {"dx", ch.deltaX},
                                     {"x_name", ch.xName},
                                     {"x_unit", ch.xUnit},
                                     {"start_time", Date(ch.startTime)},
                                     {"values", values}});
      }
      out["groups"].push_back(group);
    }
    std::cout << out.dump() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "psm_py_reference: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
