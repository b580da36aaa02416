// psmtool probe: loads the plug-in as a host does and shows what it hands
// out, below the client API.
#include <cstdarg>
#include <cstdio>

#include "DataCache/Errors.h"
#include "DataCache/IInterface.h"
#include "host/HostServices.h"
#include "host/PluginLibrary.h"
#include "host/TextConversion.h"
#include "tools/psmtool/Commands.h"

namespace psmtool {

namespace {

// printf-style output to a stream.
[[gnu::format(printf, 2, 3)]] void Print(std::ostream& out, const char* format, ...) {
  // Longer output is cut to 511 characters; vsnprintf still terminates it.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out << text;
}

// Runs the plug-in through one life cycle: DriverInit 0, the interface requests, then DriverInit 1
// once the driver has been released. Codes are printed and not judged, so a refusal still returns
// 0; failures that throw a std::exception go to RunProbe.
int Probe(std::ostream& out, const std::string& path) {
  using namespace DataCache;
  psm::host::PluginLibrary lib(path);
  Print(out, "loaded        %s\n", path.c_str());

  cStatusDa status;
  lib.DriverInit(0, status);
  Print(out, "DriverInit 0  code %u\n", status.code);

  psm::host::HostServices* host = psm::host::HostServices::Create();
  void* iface = nullptr;
  lib.Qdp(host, IID_IInterface, &iface, status);
  Print(out, "QDP driver    code %u, interface %s\n", status.code, iface ? "received" : "none");
  auto* driver = static_cast<plugin::IInterface*>(iface);
  if (driver) {
    void* info = nullptr;
    Print(out, "  IInfo       %s\n",
          driver->QueryInterface(IID_IInfo, &info) == S_OK ? "offered" : "refused");
    // A successful query hands over a reference. Only the answer matters here, so it is given back
    // at once.
    if (info) static_cast<plugin::IInfo*>(info)->Release();
    Print(out, "  capabilities");
    for (uint32_t id = 0; id <= 7; ++id)
      Print(out, " %u:%s", id, driver->QueryCapability(id) ? "yes" : "no");
    Print(out, "\n");
    // Open is tried without a file, and the plug-in may answer by throwing a bare code or a
    // message with text. Both are caught so that the driver is still released and the remaining
    // steps run.
    try {
      driver->Open();
      Print(out, "  Open        done\n");
    } catch (cErrCodeDa code) {
      Print(out, "  Open        host code %u (no file named yet)\n", static_cast<unsigned>(code));
    } catch (const ToIntMsgDa& msg) {
      Print(out, "  Open        host code %u: %s\n", msg.code,
            psm::host::Utf8(msg.text.View()).c_str());
    }
    driver->Release();
  }
  cStatusDa refused;
  // Preset to a non-null value, so that "null" in the output shows that the call itself cleared
  // the pointer.
  iface = reinterpret_cast<void*>(1);
  lib.Qdp(host, IID_Refused, &iface, refused);
  Print(out, "QDP refused   code %u, pointer %s\n", refused.code, iface ? "set" : "null");
  cStatusDa other;
  lib.Qdp(host, IID_IUnknown, &iface, other);
  Print(out, "QDP IUnknown  code %u\n", other.code);
  cStatusDa done;
  lib.DriverInit(1, done);
  Print(out, "DriverInit 1  code %u\n", done.code);
  // Released last, as the host was handed to each Qdp call above.
  host->Release();
  return 0;
}

}  // namespace

int RunProbe(ToolContext& context, const ProbeOptions& options) {
  const std::string path = options.plugin.empty() ? context.PluginPath() : options.plugin;
  if (path.empty())
    throw ToolError(kExitFailed,
                    "no plug-in next to the program; name one: psmtool probe PLUGIN.so");
  try {
    return Probe(context.Out(), path);
  } catch (const std::exception& e) {
    // Pushes out the lines printed so far, which show how far the probe came before the error.
    context.Out().flush();
    throw ToolError(kExitFailed, e.what());
  }
}

}  // namespace psmtool
