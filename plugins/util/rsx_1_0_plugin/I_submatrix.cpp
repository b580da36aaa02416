/*
 * Presents one channel as a submatrix, drawing the name and row count from the channel adapter and
 * the two references from instances found by id. The group is found by its index alone, the local
 * column by this element's own position id. An attribute name outside these four reads as nothing
 * and counts as 0.
 */
#include "plugins/util/rsx_1_0_plugin/I_submatrix.h"

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

void I_submatrix::GetValues(ValueRequest& request) {
  const WString name = NameOf(request.Attribute());
  if (name == names::kName) {
    AttributeValue value;
    WString text;
    value.SetString(ChannelData().GetName(text));
    DeliverRanged(value, request);
  } else if (name == names::kMeasurement) {
    DeliverReference(FindInstance(names::kChannelGroup, FormatIndex(GroupIndex())), request);
  } else if (name == names::kNumberOfRows) {
    AttributeValue value;
    value.SetLong(static_cast<int32_t>(ChannelData().GetValueCount()));
    DeliverRanged(value, request);
  } else if (name == names::kLocalColumns) {
    DeliverReference(FindInstance(names::kLocalColumn, PositionId()), request);
  }
}

uint32_t I_submatrix::GetValueCount(IAttributeDa* attribute) {
  if (!attribute) throw eErrBadRequest;
  const WString name = NameOf(*attribute);
  // Each known attribute holds a single value, so the count needs no adapter access and cannot
  // fail on a bad position.
  return name == names::kName || name == names::kMeasurement || name == names::kNumberOfRows ||
                 name == names::kLocalColumns
             ? 1
             : 0;
}

void I_submatrix::SetValues(ValueRequest& request) {
  if (BaseNameOf(request.Attribute()) != names::kNumberOfRows) return;
  // StartIndex() counts from 0, so a request for position 2 has index 1 and is ignored.
  if (request.StartIndex() != 0 || request.Value().GetCount() != 1) return;
  // Both exception types the adapter may raise are swallowed; others still reach the caller.
  try {
    ChannelData().SetSubmatrixAttribute(WString(names::kNumberOfRows), request.Value());
  } catch (const cErrCodeDa&) {
    // The rows follow from the values; a channel that will not take them
    // is no failure.
  } catch (const ToIntMsgDa&) {
  }
}

void I_submatrix::ResizeValues(IAttributeDa*, const uint32_t&) {}

}  // namespace rsx_1_0
