// psmtool: opens, inspects and writes measurement files through the plug-in.
// For now it has one subcommand, `probe`, which loads the plug-in as a host
// does and shows what it hands out.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "DataCache/Errors.h"
#include "DataCache/IInterface.h"
#include "host/HostServices.h"
#include "host/PluginLibrary.h"

namespace {

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

int Probe(const std::string& path) {
  using namespace DataCache;
  psm::host::PluginLibrary lib(path);
  std::printf("loaded        %s\n", path.c_str());

  cStatusDa status;
  lib.DriverInit(0, status);
  std::printf("DriverInit 0  code %u\n", status.code);

  psm::host::HostServices* host = psm::host::HostServices::Create();
  void* out = nullptr;
  lib.Qdp(host, IID_IInterface, &out, status);
  std::printf("QDP driver    code %u, interface %s\n", status.code, out ? "received" : "none");
  auto* driver = static_cast<plugin::IInterface*>(out);
  if (driver) {
    void* info = nullptr;
    std::printf("  IInfo       %s\n",
                driver->QueryInterface(IID_IInfo, &info) == S_OK ? "offered" : "refused");
    if (info) static_cast<plugin::IInfo*>(info)->Release();
    std::printf("  capabilities");
    for (uint32_t id = 0; id <= 7; ++id)
      std::printf(" %u:%s", id, driver->QueryCapability(id) ? "yes" : "no");
    std::printf("\n");
    try {
      driver->Open();
      std::printf("  Open        done\n");
    } catch (cErrCodeDa code) {
      std::printf("  Open        host code %u (no file named yet)\n", static_cast<unsigned>(code));
    } catch (const ToIntMsgDa& msg) {
      std::printf("  Open        host code %u: %s\n", msg.code, Narrow(msg.text.View()).c_str());
    }
    driver->Release();
  }
  cStatusDa refused;
  out = reinterpret_cast<void*>(1);
  lib.Qdp(host, IID_Refused, &out, refused);
  std::printf("QDP refused   code %u, pointer %s\n", refused.code, out ? "set" : "null");
  cStatusDa other;
  lib.Qdp(host, IID_IUnknown, &out, other);
  std::printf("QDP IUnknown  code %u\n", other.code);
  cStatusDa done;
  lib.DriverInit(1, done);
  std::printf("DriverInit 1  code %u\n", done.code);
  host->Release();
  return 0;
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: psmtool probe PLUGIN.so\n"
               "  probe   load the plug-in, initialise it and show the driver it hands out\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "probe") != 0) {
    Usage(stderr);
    return 1;
  }
  try {
    return Probe(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "psmtool: %s\n", e.what());
    return 2;
  }
}
