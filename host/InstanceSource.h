// The host's list of values and instance attributes for a new or stored
// instance (CreateInstance, StoreInstance). The host adds writes (attribute,
// values, first position) and instance attributes; the source keeps copies
// and hands out fresh copies, which then belong to the plug-in:
// NextValue gives one write per call in the order added, GetInstanceAttributes
// all the instance attributes at once. Rewind starts the writes over, so one
// source can serve several calls.
//
// DT_ID elements of the kept copies hold a reference each while kept; the
// copies handed out hold none (the plug-in adds its own for what it keeps).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IHostServicesDa.h"
#include "host/ComPtr.h"
#include "host/OwnedValue.h"

namespace psm::host {

class InstanceSource final : public DataCache::IInstanceSourceDa {
 public:
  // An empty source holding one reference for the caller and one on
  // `services`, from which every array it makes comes.
  static InstanceSource* Create(DataCache::IHostServicesDa& services);

  InstanceSource(const InstanceSource&) = delete;
  InstanceSource& operator=(const InstanceSource&) = delete;

  // IUnknown's identifier only.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // Fills `out` (the caller passes first 1, count 0, an empty value) with
  // the next write and answers 1; 0 with `out` untouched when all were
  // delivered. A value that holds an array on entry is overwritten and
  // counted as misuse. Throws DataCache::eErrNoMemory when no array is to
  // be had.
  int32_t NextValue(DataCache::ValueRequestDa& out) override;
  // Appends a copy of every instance attribute to `out` (the caller passes
  // an empty list; a non-empty one is appended to and counted as misuse).
  // Throws DataCache::eErrNoMemory when memory runs out; what was appended
  // until then stays in the list.
  void GetInstanceAttributes(DataCache::InstanceAttributeListDa& out) override;

  // A write of a copy of `value` to `attribute` (may be null) from position
  // `first`; its count is the value's unless given.
  void AddValue(DataCache::IAttributeDa* attribute, const DataCache::AttributeValueDa& value,
                int32_t first = 1, std::optional<int32_t> count = std::nullopt);
  void AddInstanceAttribute(std::u16string_view name, const DataCache::AttributeValueDa& value);
  void Rewind() { next_ = 0; }

  size_t ValueCount() const { return writes_.size(); }
  size_t InstanceAttributeCount() const { return attributes_.size(); }
  // Writes delivered since the last Rewind.
  size_t Delivered() const { return next_; }
  uint64_t InstanceAttributeQueries() const { return attributeQueries_; }
  uint64_t Misuses() const { return misuses_; }
  uint32_t References() const { return references_; }

 private:
  struct Write {
    DataCache::IAttributeDa* attribute;
    int32_t first;
    int32_t count;
    OwnedValue value;
  };
  struct NamedValue {
    std::u16string name;
    OwnedValue value;
  };

  explicit InstanceSource(DataCache::IHostServicesDa& services)
      : services_(ComPtr<DataCache::IHostServicesDa>::Share(&services)) {}
  ~InstanceSource() = default;

  ComPtr<DataCache::IHostServicesDa> services_;
  std::vector<Write> writes_;
  std::vector<NamedValue> attributes_;
  size_t next_ = 0;
  uint64_t attributeQueries_ = 0;
  uint64_t misuses_ = 0;
  uint32_t references_ = 1;
};

}  // namespace psm::host
