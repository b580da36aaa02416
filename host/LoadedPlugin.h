// One loaded plug-in library and the one host services object it was given,
// shared by every client of the same plug-in path in the process. The library
// keeps the first services object it receives for all its allocations, so a
// second object for the same library would get back arrays it never made;
// here every client of a path gets the same pair. The pair is reference
// counted: the library is terminated and unloaded, and the services object
// released, when the last holder lets go, and only then. Acquiring and
// letting go are safe from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "DataCache/IInterface.h"
#include "host/ComPtr.h"
#include "host/HostServices.h"
#include "host/PluginLibrary.h"

namespace psm::host {

class LoadedPlugin {
 public:
  // The plug-in at `path`: the one held already for this path, else the
  // library loaded, initialised (mode 0) and handed a services object.
  // Throws std::runtime_error when the library cannot be loaded or already
  // holds a services object of another host in this process, and
  // DataCache::ToIntMsgDa when its initialisation fails.
  static std::shared_ptr<LoadedPlugin> Acquire(const std::string& path);

  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  const std::string& Path() const { return library_->Path(); }
  HostServices& Services() const { return *services_; }

  // A new driver (its one reference is the caller's). Calls into the
  // exported functions are made one at a time. Throws DataCache::ToIntMsgDa
  // with the library's status on a failure.
  DataCache::plugin::IInterface* CreateDriver() const;

 private:
  struct Registry;

  LoadedPlugin(std::unique_ptr<PluginLibrary> library, ComPtr<HostServices> services)
      : library_(std::move(library)), services_(std::move(services)) {}

  std::unique_ptr<PluginLibrary> library_;
  ComPtr<HostServices> services_;
  mutable std::mutex calls_;
};

}  // namespace psm::host
