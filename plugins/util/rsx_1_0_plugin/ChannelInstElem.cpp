/*
 * Ties an instance to a channel by the group and channel index in its id, and looks the adapter up
 * again on each access instead of keeping a pointer.
 */
#include "plugins/util/rsx_1_0_plugin/ChannelInstElem.h"

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"

namespace rsx_1_0 {

// Both numbers are parsed before a member changes, so an id that fails to parse leaves the old
// position. The base class comes last and finds the new position already set.
void ChannelInstElem::SetId(const hx::dsc::WString& id) {
  uint32_t group = 0;
  uint32_t channel = 0;
  ParsePair(id.View(), group, channel);
  group_ = group;
  channel_ = channel;
  InstElem::SetId(id);
}

IChannelData& ChannelInstElem::ChannelData() const {
  IGroupData* group = Root().GetGroup(group_);
  if (!group) throw DataCache::eErrInvalidArgument;
  IChannelData* channel = group->GetChannel(channel_);
  if (!channel) throw DataCache::eErrInvalidArgument;
  return *channel;
}

hx::dsc::WString ChannelInstElem::PositionId() const {
  return FormatPair(group_, channel_);
}

}  // namespace rsx_1_0
