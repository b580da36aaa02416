// The host's buffer for loading one instance (LoadInstance). The host names
// the attributes whose values it wants; GetRequests hands the plug-in one
// request per attribute (attribute handle, first position, count, empty
// value), SetResults copies the values that come back, and
// AddInstanceAttribute / ClearInstanceAttributes keep copies of the
// instance's custom attributes. Nothing the plug-in passes is taken: the
// buffer copies, and its copies of DT_ID values hold a reference on each
// handle until they are replaced or the buffer goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IHostServicesDa.h"
#include "host/ComPtr.h"
#include "host/OwnedValue.h"

namespace psm::host {

class InstanceBuffer final : public DataCache::IInstanceBufferDa {
 public:
  // What came back for one request.
  struct Result {
    DataCache::IAttributeDa* attribute;
    int32_t first;
    int32_t count;
    OwnedValue value;
  };
  struct NamedValue {
    std::u16string name;
    OwnedValue value;
  };

  // A buffer that asks for nothing yet, holding one reference for the
  // caller and one on `services`.
  static InstanceBuffer* Create(DataCache::IHostServicesDa& services);

  InstanceBuffer(const InstanceBuffer&) = delete;
  InstanceBuffer& operator=(const InstanceBuffer&) = delete;

  // IUnknown's identifier only.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // Throw DataCache::eErrNoMemory when memory runs out; the buffer is then
  // as it was.
  void AddInstanceAttribute(const DataCache::WStringDa& name,
                            const DataCache::AttributeValueDa& value) override;
  void ClearInstanceAttributes() override;
  // Appends the wanted requests to `out` (the caller passes an empty list;
  // a non-empty one is appended to and counted as misuse).
  void GetRequests(DataCache::ValueRequestListDa& out) override;
  // Replaces the results with copies of every request of `results`, in list
  // order; the list stays the caller's.
  void SetResults(DataCache::ValueRequestListDa& results) override;

  // Asks for `count` values of `attribute` (may be null) from position
  // `first`; by default all of them.
  void Want(DataCache::IAttributeDa* attribute, int32_t first = 1, int32_t count = 0x7fffffff);
  // Want for every attribute of `entity`, in its order.
  void WantAll(DataCache::IEntityDa& entity);
  size_t WantedCount() const { return wanted_.size(); }

  const std::vector<Result>& Results() const { return results_; }
  // The value of the first result for `attribute`; null when there is none.
  const DataCache::AttributeValueDa* FindResult(const DataCache::IAttributeDa* attribute) const;
  // SetResults calls so far.
  uint64_t ResultDeliveries() const { return resultDeliveries_; }

  const std::vector<NamedValue>& InstanceAttributes() const { return attributes_; }
  // The value of the first instance attribute of that name (ASCII case
  // ignored); null when there is none.
  const DataCache::AttributeValueDa* FindInstanceAttribute(std::u16string_view name) const;

  uint64_t Misuses() const { return misuses_; }
  uint32_t References() const { return references_; }

 private:
  struct Wanted {
    DataCache::IAttributeDa* attribute;
    int32_t first;
    int32_t count;
  };

  explicit InstanceBuffer(DataCache::IHostServicesDa& services)
      : services_(ComPtr<DataCache::IHostServicesDa>::Share(&services)) {}
  ~InstanceBuffer() = default;

  ComPtr<DataCache::IHostServicesDa> services_;
  std::vector<Wanted> wanted_;
  std::vector<Result> results_;
  std::vector<NamedValue> attributes_;
  uint64_t resultDeliveries_ = 0;
  uint64_t misuses_ = 0;
  uint32_t references_ = 1;
};

}  // namespace psm::host
