// A value record that a host program owns: its array goes back to the host
// services object when the OwnedValue goes. A kept copy may also hold a
// reference on each DT_ID element (the handles it names stay valid while it
// is kept); those references go with it.
#pragma once

#include <cstdint>

#include "DataCache/IHostServicesDa.h"
#include "DataCache/Values.h"
#include "host/ComPtr.h"

namespace psm::host {

class OwnedValue {
 public:
  enum class Handles { kBorrowed, kReferenced };

  // Empty: type 0, no array.
  OwnedValue() = default;
  // Takes `value`, whose array came from `services`; `handles` tells whether
  // the value already carries one reference per DT_ID element.
  OwnedValue(DataCache::IHostServicesDa& services, const DataCache::AttributeValueDa& value,
             Handles handles = Handles::kBorrowed);
  // A deep copy of `value` (CopyValue); with kReferenced each DT_ID element
  // of the copy gets a reference of its own.
  static OwnedValue Copy(DataCache::IHostServicesDa& services,
                         const DataCache::AttributeValueDa& value,
                         Handles handles = Handles::kBorrowed);

  OwnedValue(OwnedValue&& other) noexcept;
  OwnedValue& operator=(OwnedValue&& other) noexcept;
  OwnedValue(const OwnedValue&) = delete;
  OwnedValue& operator=(const OwnedValue&) = delete;
  ~OwnedValue() { Reset(); }

  const DataCache::AttributeValueDa& Get() const { return value_; }
  uint32_t Type() const { return value_.type; }
  int32_t Count() const { return value_.count; }
  bool HoldsReferences() const { return handles_ == Handles::kReferenced; }

  // Gives the value away (with its references, if it holds any) and becomes
  // empty.
  DataCache::AttributeValueDa Detach() noexcept;
  // Releases the references held, then the array; becomes empty.
  void Reset() noexcept;

 private:
  ComPtr<DataCache::IHostServicesDa> services_;
  DataCache::AttributeValueDa value_;
  Handles handles_ = Handles::kBorrowed;
};

}  // namespace psm::host
