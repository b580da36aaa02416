// The local column of one channel: how its values are represented, the
// channel, the submatrix, the value sequence that holds the values, and the
// channel's flags.
#pragma once

#include "plugins/util/rsx_1_0_plugin/ChannelInstElem.h"

namespace rsx_1_0 {

class I_localcolumn : public ChannelInstElem {
 public:
  using ChannelInstElem::ChannelInstElem;

  void GetValues(DataCache::ValueRequest& request) override;
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  // Only flags, written to the channel at the request's position; other
  // writes are ignored.
  void SetValues(DataCache::ValueRequest& request) override;
  void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count) override;

 private:
  // The name of the value sequence entity of the channel; empty for none.
  const char16_t* SequenceEntity() const;
};

}  // namespace rsx_1_0
