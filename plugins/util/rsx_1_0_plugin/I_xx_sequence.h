// The value sequence of one channel: its values, read from and written to
// the channel adapter in ranges. All names are compared by base name.
#pragma once

#include "plugins/util/rsx_1_0_plugin/ChannelInstElem.h"

namespace rsx_1_0 {

class I_xx_sequence : public ChannelInstElem {
 public:
  using ChannelInstElem::ChannelInstElem;

  void GetValues(DataCache::ValueRequest& request) override;
  // Two values for an implicit linear channel (start and increment).
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  void SetValues(DataCache::ValueRequest& request) override;
  // The channel adapter decides whether it keeps the array.
  bool KeepValues(DataCache::ValueRequest& request) override;
  // The channel decides its length itself: nothing changes.
  void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count) override;

 private:
  uint32_t ValueCount(IChannelData& channel) const;
};

}  // namespace rsx_1_0
