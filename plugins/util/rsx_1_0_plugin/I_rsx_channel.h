// A channel of the file, answered by the channel adapter at its position:
// its name, the name of its data type, its group and local column, and
// every other attribute by name from the adapter.
#pragma once

#include "plugins/util/rsx_1_0_plugin/ChannelInstElem.h"

namespace rsx_1_0 {

class I_rsx_channel : public ChannelInstElem {
 public:
  using ChannelInstElem::ChannelInstElem;

  void GetValues(DataCache::ValueRequest& request) override;
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  void SetValues(DataCache::ValueRequest& request) override;
  void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count) override;
  void GetInstanceAttributes(DataCache::InstanceAttributeList& out) override;
  void SetInstanceAttributes(const DataCache::InstanceAttributeList& records) override;
  void SetInstanceAttribute(const DataCache::InstanceAttributeRecord& record) override;
};

}  // namespace rsx_1_0
