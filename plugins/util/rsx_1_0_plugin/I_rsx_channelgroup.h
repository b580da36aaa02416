// A channel group of the file, answered by the group adapter at its index:
// its name, its channels and submatrices, the root, and every other
// attribute by name from the adapter.
#pragma once

#include <cstdint>

#include "format/IGroupData.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"

namespace rsx_1_0 {

class I_rsx_channelgroup : public InstElem {
 public:
  using InstElem::InstElem;

  void GetValues(DataCache::ValueRequest& request) override;
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  void SetValues(DataCache::ValueRequest& request) override;
  void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count) override;
  // Also takes the group index from the id.
  void SetId(const hx::dsc::WString& id) override;
  void GetInstanceAttributes(DataCache::InstanceAttributeList& out) override;
  void SetInstanceAttributes(const DataCache::InstanceAttributeList& records) override;
  void SetInstanceAttribute(const DataCache::InstanceAttributeRecord& record) override;

  uint32_t Index() const { return index_; }
  // The group adapter at the index (14 beyond the root's groups).
  IGroupData& GroupData() const;

 private:
  uint32_t index_ = 0;
};

}  // namespace rsx_1_0
