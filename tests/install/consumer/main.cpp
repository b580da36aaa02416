// A program embedding the client library as a user would: it opens a file
// through the installed plug-in and prints each channel with its first value.
#include <cstdio>

#include "host/Client.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  try {
    psm::host::Client client(PSM_PLUGIN_FILE);
    auto file = client.Open(argv[1]);
    for (size_t g = 0; g < file->Groups().size(); ++g) {
      const auto& group = file->Groups()[g];
      for (size_t c = 0; c < group.channels.size(); ++c) {
        const auto values = file->ReadValues(g, c, 0, 1);
        std::printf("%s/%s %s %g\n", group.name.c_str(), group.channels[c].name.c_str(),
                    group.channels[c].unit.c_str(), values.empty() ? 0.0 : values[0]);
      }
    }
  } catch (const psm::host::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
