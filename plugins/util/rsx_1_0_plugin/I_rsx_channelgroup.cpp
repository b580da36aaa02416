/*
 * Answers host queries and writes on a group by the attribute's name: relations become lists of
 * elements looked up by id, and other names go to the group adapter. The adapter is not stored but
 * fetched from the root through index_ at each use, so SetId must run before the index means
 * anything; until then it is 0. GetValues and GetValueCount branch on the same names and have to
 * stay in step, or the host would be told a count that its read does not deliver.
 */
#include "plugins/util/rsx_1_0_plugin/I_rsx_channelgroup.h"

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

IGroupData& I_rsx_channelgroup::GroupData() const {
  IGroupData* group = Root().GetGroup(index_);
  // Turning null into an error here lets the callers use the reference unchecked.
  if (!group) throw eErrInvalidArgument;
  return *group;
}

void I_rsx_channelgroup::GetValues(ValueRequest& request) {
  const WString name = NameOf(request.Attribute());
  // Tested before GroupData(), so the root relation is answered even when index_ matches no group.
  if (name == names::kRootRelation) {
    DeliverList(RootInstances(), request);
    return;
  }
  IGroupData& group = GroupData();
  if (name == names::kName) {
    AttributeValue value;
    WString text;
    value.SetString(group.GetName(text));
    DeliverRanged(value, request);
  } else if (name == names::kChannels) {
    DeliverList(PairedInstances(names::kChannel, index_, group.GetChannelCount()), request);
  } else if (name == names::kSubmatrices) {
    // Submatrices are counted by channel and share the channels' pair ids: group 2 with three
    // channels asks for (2, 0), (2, 1) and (2, 2).
    DeliverList(PairedInstances(names::kSubmatrix, index_, group.GetChannelCount()), request);
  } else if (name == names::kInstanceAttributes) {
    // Instance attributes have operations of their own.
  } else {
    AdapterRead(group, name, request);
  }
}

uint32_t I_rsx_channelgroup::GetValueCount(IAttributeDa* attribute) {
  if (!attribute) throw eErrBadRequest;
  const WString name = NameOf(*attribute);
  if (name == names::kRootRelation) return static_cast<uint32_t>(RootInstances().size());
  if (name == names::kName) return 1;
  if (name == names::kInstanceAttributes) return 0;
  IGroupData& group = GroupData();
  if (name == names::kChannels || name == names::kSubmatrices) return group.GetChannelCount();
  return AdapterCount(group, name);
}

void I_rsx_channelgroup::SetValues(ValueRequest& request) {
  // Leaving before GroupData() keeps a relation write from raising when the group is missing.
  if (request.Attribute().GetDataType() == DT_ID) return;
  AdapterWrite(GroupData(), request);
}

void I_rsx_channelgroup::ResizeValues(IAttributeDa*, const uint32_t&) {}

void I_rsx_channelgroup::SetId(const WString& id) {
  index_ = ParseIndex(id.View());
  InstElem::SetId(id);
}

void I_rsx_channelgroup::GetInstanceAttributes(InstanceAttributeList& out) {
  AdapterInstanceAttributes(GroupData(), out);
}

void I_rsx_channelgroup::SetInstanceAttributes(const InstanceAttributeList& records) {
  AdapterSetInstanceAttributes(GroupData(), records);
}

void I_rsx_channelgroup::SetInstanceAttribute(const InstanceAttributeRecord& record) {
  GroupData().SetInstanceAttribute(record.Name(), record.Value());
}

}  // namespace rsx_1_0
