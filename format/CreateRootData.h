// The factory of the root data object of this format, and an owner that
// destroys a root data object the way it must be destroyed (Release).
#pragma once

#include <memory>

#include "format/IRootData.h"

namespace rsx_1_0 {

// A new root data object, not yet given parameters or opened; the caller
// owns it and destroys it with Release. Null when out of memory.
IRootData* CreateRootData();

struct RootDataRelease {
  void operator()(IRootData* root) const {
    if (root) root->Release();
  }
};
using RootDataPtr = std::unique_ptr<IRootData, RootDataRelease>;

}  // namespace rsx_1_0
