/*
 * Maps a channel's attributes to its data in the root adapter. Name, data type and relations are
 * worked out here, while other names pass to the shared Adapter helpers, so reading, counting and
 * writing treat those names alike. Instance attributes travel through their own three methods and
 * are left out of GetValues and GetValueCount.
 */
#include "plugins/util/rsx_1_0_plugin/I_rsx_channel.h"

#include "DataCache/Errors.h"
#include "plugin/DataTypes.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

void I_rsx_channel::GetValues(ValueRequest& request) {
  const WString name = NameOf(request.Attribute());
  if (name == names::kGroup) {
    // The group is found by the group index alone, whereas the local column shares the channel's
    // full position id.
    DeliverReference(FindInstance(names::kChannelGroup, FormatIndex(GroupIndex())), request);
  } else if (name == names::kLocalColumns) {
    DeliverReference(FindInstance(names::kLocalColumn, PositionId()), request);
  } else if (name == names::kInstanceAttributes) {
    // Instance attributes have operations of their own.
  } else if (name == names::kName) {
    AttributeValue value;
    WString text;
    value.SetString(ChannelData().GetName(text));
    DeliverRanged(value, request);
  } else if (name == names::kDataType) {
    // Reports the type of the sequence that holds the values, the same mapping the local column
    // uses, and not the raw channel type. A channel that maps to no sequence is reported as
    // double.
    uint32_t type = SequenceTypeOf(ChannelData().GetDataType());
    if (type == DT_UNKNOWN) type = DT_DOUBLE;
    AttributeValue value;
    value.SetString(WString(DataTypeName(type)));
    DeliverRanged(value, request);
  } else {
    AdapterRead(ChannelData(), name, request);
  }
}

uint32_t I_rsx_channel::GetValueCount(IAttributeDa* attribute) {
  if (!attribute) throw eErrBadRequest;
  const WString name = NameOf(*attribute);
  if (name == names::kName || name == names::kDataType || name == names::kGroup ||
      name == names::kLocalColumns) {
    return 1;
  }
  if (name == names::kInstanceAttributes) return 0;
  return AdapterCount(ChannelData(), name);
}

void I_rsx_channel::SetValues(ValueRequest& request) {
  // Relations are derived from positions when read, so writes of handles are dropped before they
  // reach the adapter.
  if (request.Attribute().GetDataType() == DT_ID) return;
  AdapterWrite(ChannelData(), request);
}

void I_rsx_channel::ResizeValues(IAttributeDa*, const uint32_t&) {}

void I_rsx_channel::GetInstanceAttributes(InstanceAttributeList& out) {
  AdapterInstanceAttributes(ChannelData(), out);
}

void I_rsx_channel::SetInstanceAttributes(const InstanceAttributeList& records) {
  AdapterSetInstanceAttributes(ChannelData(), records);
}

void I_rsx_channel::SetInstanceAttribute(const InstanceAttributeRecord& record) {
  // A single attribute goes straight to the channel, without the list helper.
  ChannelData().SetInstanceAttribute(record.Name(), record.Value());
}

}  // namespace rsx_1_0
