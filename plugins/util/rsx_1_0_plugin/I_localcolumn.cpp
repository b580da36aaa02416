/*
 * Presents a channel's storage description to the host, computing each answer from the channel
 * data instead of keeping a copy. Relations are resolved by looking up the same position id in the
 * channel, submatrix and value sequence entities, so those instances must share one id scheme.
 * Flags are the exception to the read-only rule: they are read from and written to the channel in
 * ranges.
 */
#include "plugins/util/rsx_1_0_plugin/I_localcolumn.h"

#include <algorithm>

#include "DataCache/Errors.h"
#include "plugin/DataTypes.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

namespace {

constexpr int16_t kGlobalFlag = 15;
constexpr int16_t kIndependent = 0;

}  // namespace

const char16_t* I_localcolumn::SequenceEntity() const {
  // The entity follows from the channel's data type, so the values relation changes with that
  // type.
  return SequenceTypeName(SequenceTypeOf(ChannelData().GetDataType()));
}

void I_localcolumn::GetValues(ValueRequest& request) {
  const WString name = NameOf(request.Attribute());
  if (name == names::kMeasurementQuantity) {
    DeliverReference(FindInstance(names::kChannel, PositionId()), request);
  } else if (name == names::kSubmatrixRelation) {
    DeliverReference(FindInstance(names::kSubmatrix, PositionId()), request);
  } else if (name == names::kValues) {
    const char16_t* sequence = SequenceEntity();
    // An empty name means that no sequence holds the values; the request is then left unanswered,
    // and GetValueCount reports 0.
    if (*sequence) DeliverReference(FindInstance(sequence, PositionId()), request);
  } else if (name == names::kName) {
    AttributeValue value;
    WString text;
    value.SetString(ChannelData().GetName(text));
    DeliverRanged(value, request);
  } else if (name == names::kSequenceRepresentation) {
    AttributeValue value;
    value.SetString(
        WString(ChannelData().IsImplicitLinear() ? names::kImplicitLinear : names::kExplicit));
    DeliverRanged(value, request);
  } else if (name == names::kGlobalFlag || name == names::kIndependent) {
    AttributeValue value;
    value.SetShort(name == names::kGlobalFlag ? kGlobalFlag : kIndependent);
    DeliverRanged(value, request);
  } else if (name == names::kFlags) {
    IChannelData& channel = ChannelData();
    const int64_t n = channel.GetFlagCount();
    const int64_t start = request.StartIndex();
    if (start > n) throw eErrIndex;
    // With 10 flags, start 8 and count 5 give m = 2. Start 10 gives 0 and returns without values,
    // while start 11 has already thrown eErrIndex.
    const int64_t m = std::min<int64_t>(request.count, n - start);
    if (m <= 0) return;
    channel.GetFlags(static_cast<uint32_t>(start), static_cast<uint32_t>(m), request.Value());
  }
}

uint32_t I_localcolumn::GetValueCount(IAttributeDa* attribute) {
  if (!attribute) throw eErrBadRequest;
  const WString name = NameOf(*attribute);
  if (name == names::kName || name == names::kMeasurementQuantity ||
      name == names::kSubmatrixRelation || name == names::kSequenceRepresentation ||
      name == names::kGlobalFlag || name == names::kIndependent) {
    return 1;
  }
  if (name == names::kValues) return *SequenceEntity() ? 1 : 0;
  // Asks for the channel's current number of flags, the same limit that GetValues applies.
  if (name == names::kFlags) return ChannelData().GetFlagCount();
  return 0;
}

void I_localcolumn::SetValues(ValueRequest& request) {
  if (BaseNameOf(request.Attribute()) != names::kFlags) return;
  const AttributeValue& flags = request.Value();
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge unsigned
  // number.
  const uint32_t count = static_cast<uint32_t>(std::max(flags.GetCount(), 0));
  ChannelData().SetFlags(static_cast<uint32_t>(request.StartIndex()), count, flags);
}

// Resizing is ignored; the flag count is whatever the channel reports.
void I_localcolumn::ResizeValues(IAttributeDa*, const uint32_t&) {}

}  // namespace rsx_1_0
