// The submatrix of one channel: its name, its measurement (the group), its
// number of rows (the channel's value count) and its local column.
#pragma once

#include "plugins/util/rsx_1_0_plugin/ChannelInstElem.h"

namespace rsx_1_0 {

class I_submatrix : public ChannelInstElem {
 public:
  using ChannelInstElem::ChannelInstElem;

  void GetValues(DataCache::ValueRequest& request) override;
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  // Only number_of_rows, as one value from the first position, which the
  // channel adapter may take or not; it never fails. Other writes are
  // ignored.
  void SetValues(DataCache::ValueRequest& request) override;
  void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count) override;
};

}  // namespace rsx_1_0
