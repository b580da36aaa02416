// The one reference host of the process that every open file of the Python
// package goes through: the plug-in is loaded once, on first use, from
// PSM_PLUGIN or from beside the extension module.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "host/Client.h"

namespace psm::python {

class SharedHost {
 public:
  // The process's client, made on the first call. Throws std::runtime_error
  // when no plug-in is found or it cannot be loaded.
  static std::shared_ptr<host::Client> Client();

  // Where the plug-in is taken from: PSM_PLUGIN when set, else
  // libpsm_plugin.so beside the extension module.
  static std::string PluginPath();
};

}  // namespace psm::python
