// The host's services object: typed allocation of every value array that
// crosses the interface. Slot order is fixed; no virtual destructor.
#pragma once

#include <cstdint>

#include "DataCache/Types.h"

namespace DataCache {

class IUnknownDa {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;  // slot 0
  virtual uint32_t AddRef() = 0;                                    // slot 1
  virtual uint32_t Release() = 0;                                   // slot 2
};

class IHostServicesDa : public IUnknownDa {
 public:
  virtual void Unnamed3() = 0;  // slot 3, not called
  // Allocates `count` constructed elements of data type `type`; null on failure.
  virtual void* Allocate(const uint32_t& type, const int32_t& count) = 0;  // slot 4
  // Destroys and releases an array obtained from Allocate with the same type.
  virtual void Free(const uint32_t& type, void* data) = 0;  // slot 5
};

}  // namespace DataCache
