// What the instance kinds that stand for one channel share: the position
// "group channel" taken from the id, and the channel adapter there.
#pragma once

#include <cstdint>

#include "format/IChannelData.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"

namespace rsx_1_0 {

class ChannelInstElem : public InstElem {
 public:
  using InstElem::InstElem;

  // Takes group and channel index from the id (16 when one is missing).
  void SetId(const hx::dsc::WString& id) override;

  uint32_t GroupIndex() const { return group_; }
  uint32_t ChannelIndex() const { return channel_; }

 protected:
  // The channel adapter at the position (14 beyond the groups or channels).
  IChannelData& ChannelData() const;
  hx::dsc::WString PositionId() const;

 private:
  uint32_t group_ = 0;
  uint32_t channel_ = 0;
};

}  // namespace rsx_1_0
