// The instance of the file as a whole, answered by the root adapter: its
// name, its groups and register comments as relations, every other
// attribute by name from the adapter.
#pragma once

#include "plugins/util/rsx_1_0_plugin/InstElem.h"

namespace rsx_1_0 {

class I_rsx_root : public InstElem {
 public:
  using InstElem::InstElem;

  void GetValues(DataCache::ValueRequest& request) override;
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  // Attributes that are not relations go to the adapter.
  void SetValues(DataCache::ValueRequest& request) override;
  void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count) override;
  void GetInstanceAttributes(DataCache::InstanceAttributeList& out) override;
  void SetInstanceAttributes(const DataCache::InstanceAttributeList& records) override;
  void SetInstanceAttribute(const DataCache::InstanceAttributeRecord& record) override;
};

}  // namespace rsx_1_0
