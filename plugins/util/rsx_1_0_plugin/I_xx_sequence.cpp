/*
 * Moves ranges of values between the host's requests and a channel adapter, without holding values
 * itself. Reads are cut to the length that ValueCount gives, while writes pass their start and
 * count on for the channel to judge. Attributes other than the values are ignored or count as 0.
 */
#include "plugins/util/rsx_1_0_plugin/I_xx_sequence.h"

#include <algorithm>

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;

namespace {

constexpr uint32_t kImplicitLinearValues = 2;

}  // namespace

uint32_t I_xx_sequence::ValueCount(IChannelData& channel) const {
  // GetValues and GetValueCount share this length, so an implicit linear channel with 1000 values
  // still reports and delivers 2.
  return channel.IsImplicitLinear() ? kImplicitLinearValues : channel.GetValueCount();
}

void I_xx_sequence::GetValues(ValueRequest& request) {
  if (BaseNameOf(request.Attribute()) != names::kValues) return;
  IChannelData& channel = ChannelData();
  const int64_t n = ValueCount(channel);
  const int64_t start = request.StartIndex();
  // A start equal to n is allowed and yields nothing: with n = 10, start 10 returns quietly and
  // start 11 raises.
  if (start > n) throw eErrIndex;
  // With n = 10, start 8 and count 5, m is 2. The 64-bit types keep large unsigned lengths from
  // wrapping.
  const int64_t m = std::min<int64_t>(request.count, n - start);
  if (m <= 0) return;
  channel.GetValues(static_cast<uint32_t>(start), static_cast<uint32_t>(m), request.Value());
}

uint32_t I_xx_sequence::GetValueCount(IAttributeDa* attribute) {
  if (!attribute) throw eErrBadRequest;
  if (BaseNameOf(*attribute) != names::kValues) return 0;
  return ValueCount(ChannelData());
}

void I_xx_sequence::SetValues(ValueRequest& request) {
  if (BaseNameOf(request.Attribute()) != names::kValues) return;
  const AttributeValue& values = request.Value();
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge length.
  const uint32_t count = static_cast<uint32_t>(std::max(values.GetCount(), 0));
  ChannelData().SetValues(static_cast<uint32_t>(request.StartIndex()), count, values);
}

bool I_xx_sequence::KeepValues(ValueRequest& request) {
  if (BaseNameOf(request.Attribute()) != names::kValues) return false;
  return ChannelData().KeepValues(static_cast<uint32_t>(request.StartIndex()), request.Value());
}

void I_xx_sequence::ResizeValues(IAttributeDa* attribute, const uint32_t&) {
  if (!attribute) throw eErrBadRequest;
  if (BaseNameOf(*attribute) != names::kValues) return;
  ChannelData().GetValueCount();
}

}  // namespace rsx_1_0
