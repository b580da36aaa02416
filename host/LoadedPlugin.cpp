#include "host/LoadedPlugin.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"

namespace psm::host {

// The loaded plug-ins of the process by path. Holders are counted here, under
// the registry's lock, rather than by the shared pointers' own counts: the
// decision to unload and a new holder's decision to use the loaded library
// must not cross.
struct LoadedPlugin::Registry {
  struct Entry {
    std::unique_ptr<LoadedPlugin> loaded;
    size_t holders = 0;
    // The services object of a library that stayed resident after its last
    // holder went (loaded elsewhere in the process as well): the library
    // still uses it, so the next holder must too. Only the registry and the
    // library hold references on it then.
    ComPtr<HostServices> resident;
  };

  static Registry& Get() {
    static Registry registry;
    return registry;
  }

  // One path for one library file where the path names a file; a bare name
  // is searched by the loader and stays as it is.
  static std::string Key(const std::string& path) {
    if (path.find('/') == std::string::npos) return path;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
  }

  static std::unique_ptr<LoadedPlugin> Load(const std::string& path,
                                            ComPtr<HostServices> resident) {
    auto library = std::make_unique<PluginLibrary>(path);
    DataCache::cStatusDa status;
    library->DriverInit(0, status);
    if (status.code != 0) throw DataCache::ToIntMsgDa(status.code, status.text);
    const bool reused = static_cast<bool>(resident);
    ComPtr<HostServices> services =
        reused ? std::move(resident) : ComPtr<HostServices>::Adopt(HostServices::Create());
    // The library takes a reference on the object it stores; without one it
    // keeps an object of another host and would free this host's arrays
    // through it.
    const uint32_t before = services->References();
    void* none = nullptr;
    library->Qdp(services.get(), DataCache::IID_Refused, &none, status);
    if (!reused && services->References() == before) {
      throw std::runtime_error("plug-in " + path +
                               " is in use by another host in this process (it keeps that "
                               "host's services object)");
    }
    return std::unique_ptr<LoadedPlugin>(new LoadedPlugin(std::move(library), std::move(services)));
  }

  std::shared_ptr<LoadedPlugin> Acquire(const std::string& path) {
    const std::string key = Key(path);
    const std::lock_guard lock(mutex);
    Entry& entry = entries[key];
    if (!entry.loaded) {
      // Without the library's reference the object is no longer the one it
      // keeps: the library was unloaded after all.
      if (entry.resident && entry.resident->References() < 2) entry.resident.Reset();
      try {
        entry.loaded = Load(path, std::move(entry.resident));
      } catch (...) {
        entries.erase(key);
        throw;
      }
    }
    ++entry.holders;
    return std::shared_ptr<LoadedPlugin>(entry.loaded.get(),
                                         [key](LoadedPlugin*) { Get().LetGo(key); });
  }

  void LetGo(const std::string& key) {
    const std::lock_guard lock(mutex);
    const auto found = entries.find(key);
    if (found == entries.end()) return;
    Entry& entry = found->second;
    if (--entry.holders > 0) return;
    LoadedPlugin& plugin = *entry.loaded;
    DataCache::cStatusDa status;
    plugin.library_->DriverInit(1, status);
    const std::string path = plugin.Path();
    ComPtr<HostServices> services = std::move(plugin.services_);
    entry.loaded.reset();  // unloads the library, which releases its reference
    if (PluginLibrary::IsResident(path)) {
      entry.resident = std::move(services);
    } else {
      entries.erase(found);
    }
  }

  std::mutex mutex;
  std::map<std::string, Entry> entries;
};

std::shared_ptr<LoadedPlugin> LoadedPlugin::Acquire(const std::string& path) {
  return Registry::Get().Acquire(path);
}

DataCache::plugin::IInterface* LoadedPlugin::CreateDriver() const {
  const std::lock_guard lock(calls_);
  return library_->CreateDriver(services_.get());
}

}  // namespace psm::host
