#include "format/CreateRootData.h"

#include <new>

#include "format/ToRootData.h"

namespace rsx_1_0 {

IRootData* CreateRootData() {
  try {
    // Reference-counted style: the object destroys itself in Release.
    return new ToRootData;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace rsx_1_0
