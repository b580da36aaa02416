// A source of value requests that an instance applies one after the other.
#pragma once

#include "plugin/Records.h"

namespace rsx_1_0 {

class IRequestSupplier {
 public:
  // The next request, or null when there is none; valid until the next call.
  virtual DataCache::ValueRequest* NextRequest() = 0;

 protected:
  ~IRequestSupplier() = default;
};

}  // namespace rsx_1_0
