/*
 * Wraps a dlopen handle and the two functions looked up through it. Construction succeeds only
 * when both are found, so the calling methods use the pointers unchecked. CreateDriver goes
 * through Qdp and turns a non-zero status into an exception, whereas DriverInit and Qdp leave the
 * status to their caller.
 */
#include "host/PluginLibrary.h"

#include <dlfcn.h>

namespace psm::host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error(std::string("cannot load plug-in: ") + dlerror());
  driverInit_ =
      reinterpret_cast<QDX_130_DriverInit_t>(dlsym(handle_, DataCache::kDriverInitSymbol));
  qdp_ = reinterpret_cast<QDX_130_QDP_t>(dlsym(handle_, DataCache::kQdpSymbol));
  if (!driverInit_ || !qdp_) {
    // The destructor does not run when the constructor throws, so the handle is closed here.
    dlclose(handle_);
    throw std::runtime_error("not a measurement file plug-in (entry points missing): " + path);
  }
}

PluginLibrary::~PluginLibrary() {
  if (handle_) dlclose(handle_);
}

bool PluginLibrary::IsResident(const std::string& path) {
  // RTLD_NOLOAD loads nothing, but a handle it returns still counts as a use of the library; the
  // dlclose below balances it.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

void PluginLibrary::DriverInit(int16_t mode, DataCache::cStatusDa& status) const {
  driverInit_(nullptr, mode, &status);
}

void PluginLibrary::Qdp(DataCache::IHostServicesDa* host, const DataCache::GUID& iid, void** out,
                        DataCache::cStatusDa& status) const {
  qdp_(host, nullptr, &iid, out, &status);
}

DataCache::plugin::IInterface* PluginLibrary::CreateDriver(DataCache::IHostServicesDa* host) const {
  DataCache::cStatusDa status;
  void* out = nullptr;
  Qdp(host, DataCache::IID_IInterface, &out, status);
  if (status.code != 0) throw DataCache::ToIntMsgDa(status.code, status.text);
  return static_cast<DataCache::plugin::IInterface*>(out);
}

}  // namespace psm::host
