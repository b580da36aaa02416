// Loads the plug-in with dlopen and calls its two exported functions.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "DataCache/EntryPoints.h"
#include "DataCache/IInterface.h"

namespace psm::host {

class PluginLibrary {
 public:
  // Loads the library at `path` (RTLD_NOW | RTLD_LOCAL). Throws
  // std::runtime_error with dlerror's text when it cannot be loaded or lacks
  // one of the entry points.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const std::string& Path() const { return path_; }

  // Whether the library at `path` is loaded in the process (by anyone).
  static bool IsResident(const std::string& path);

  void DriverInit(int16_t mode, DataCache::cStatusDa& status) const;
  void Qdp(DataCache::IHostServicesDa* host, const DataCache::GUID& iid, void** out,
           DataCache::cStatusDa& status) const;

  // Asks for the driver interface; throws DataCache::ToIntMsgDa with the
  // status when the library answers with an error.
  DataCache::plugin::IInterface* CreateDriver(DataCache::IHostServicesDa* host) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  QDX_130_DriverInit_t driverInit_ = nullptr;
  QDX_130_QDP_t qdp_ = nullptr;
};

}  // namespace psm::host
