// Values of type DT_ID hold instance handles. A plain AttributeValue copies
// them as pointers without references; these helpers count the references
// of the handles a holder keeps.
#pragma once

#include <cstdint>

#include "DataCache/IHostServicesDa.h"
#include "plugin/AttributeValue.h"
#include "plugin/Records.h"

namespace rsx_1_0 {

class InstElem;

// Adds or drops one reference for every non-null handle in positions
// [from, to) of a DT_ID value; other types are left alone.
void AddRefHandles(const DataCache::AttributeValue& value, int32_t from, int32_t to);
void ReleaseHandles(const DataCache::AttributeValue& value, int32_t from, int32_t to) noexcept;
inline void AddRefHandles(const DataCache::AttributeValue& value) {
  AddRefHandles(value, 0, value.GetCount());
}
inline void ReleaseHandles(const DataCache::AttributeValue& value) noexcept {
  ReleaseHandles(value, 0, value.GetCount());
}

// The instance element behind handle i of a DT_ID value; null for another
// type, a position outside the value or a null handle.
InstElem* ElementAt(const DataCache::AttributeValue& value, int32_t i);

// A request the framework makes for its own reading: every handle a read
// delivers into it is a new reference, dropped with the request.
class OwnedRequest : public DataCache::ValueRequest {
 public:
  OwnedRequest() = default;
  using ValueRequest::ValueRequest;
  OwnedRequest(const OwnedRequest&) = delete;
  OwnedRequest& operator=(const OwnedRequest&) = delete;
  ~OwnedRequest() { ReleaseHandles(Value()); }
};

}  // namespace rsx_1_0
