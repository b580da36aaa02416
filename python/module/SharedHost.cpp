#include "SharedHost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace psm::python {

namespace {

// The extension module's own file, found through one of its addresses.
std::filesystem::path ModuleFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SharedHost::PluginPath), &info) == 0 || !info.dli_fname)
    return {};
  return info.dli_fname;
}

}  // namespace

std::string SharedHost::PluginPath() {
  if (const char* given = std::getenv("PSM_PLUGIN"); given && *given) return given;
  const std::filesystem::path module = ModuleFile();
  if (module.empty()) return {};
  return (module.parent_path() / "libpsm_plugin.so").string();
}

std::shared_ptr<host::Client> SharedHost::Client() {
  // Made once and shared: a second client in one process would hand the
  // plug-in a second services object, which it does not take.
  static std::mutex made;
  static std::shared_ptr<host::Client> client;
  std::lock_guard lock(made);
  if (!client) {
    const std::string path = PluginPath();
    if (path.empty() || !std::filesystem::exists(path))
      throw std::runtime_error("psm: no plug-in at '" + path +
                               "' (set PSM_PLUGIN to the path of libpsm_plugin.so)");
    client = std::make_shared<host::Client>(path);
  }
  return client;
}

}  // namespace psm::python
