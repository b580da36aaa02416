/*
 * Keeps groups and channels in memory in place of a real file and records what the code under test
 * asks it to write. The root owns its groups and each group its channels; callers get plain
 * pointers that stay valid as long as the owner lives. Switches on the objects make chosen calls
 * refuse or raise, so that error paths can be tested.
 */
#include "plugins/util/rsx_1_0_plugin/support/FakeFormat.h"

#include "DataCache/Errors.h"

namespace rsx_1_0::test {

using namespace DataCache;

// The counter is shared by the whole process and is not reset, so compare two numbers with each
// other, not with fixed values.
int NextWriteOrder() {
  static int next = 0;
  return ++next;
}

uint32_t FakeChannel::GetValueCount() {
  // An implicit channel reports a count of its own, independent of the stored values.
  if (implicitLinear) return implicitCount;
  return static_cast<uint32_t>(values.GetCount());
}

void FakeChannel::GetValues(const uint32_t& start, const uint32_t& count, AttributeValue& out) {
  values.GetRange(static_cast<int32_t>(start), static_cast<int32_t>(count), out);
}

void FakeChannel::GetFlags(const uint32_t& start, const uint32_t& count, AttributeValue& out) {
  flags.GetRange(static_cast<int32_t>(start), static_cast<int32_t>(count), out);
}

void FakeChannel::SetValues(const uint32_t& start, const uint32_t& count,
                            const AttributeValue& newValues) {
  // Raises before the write is recorded, so a failed write leaves neither an entry nor changed
  // values.
  if (valueFailure) throw static_cast<cErrCodeDa>(valueFailure);
  valueWrites.push_back({u"values", start, count, newValues});
  values.SetRange(static_cast<int32_t>(start), newValues);
}

bool FakeChannel::KeepValues(const uint32_t& start, AttributeValue& newValues) {
  // Takes the array over only for a first write from index 0 into an empty channel. On false the
  // caller's values are untouched and can still be written with SetValues.
  if (!keepsValues || start != 0 || values.GetCount() != 0) return false;
  // The address has to be noted before the swap, after which newValues holds the channel's former,
  // empty value.
  keptArrays.push_back(newValues.GetData());
  values.Swap(newValues);
  return true;
}

void FakeChannel::SetFlags(const uint32_t& start, const uint32_t& count,
                           const AttributeValue& newFlags) {
  flagWrites.push_back({u"flags", start, count, newFlags});
  flags.SetRange(static_cast<int32_t>(start), newFlags);
}

void FakeChannel::SetSubmatrixAttribute(const hx::dsc::WString& attributeName,
                                        const AttributeValue& value) {
  submatrixWrites.push_back({std::u16string(attributeName.View()), 0, 0, value});
  // Raises after recording, unlike SetValues, so the attempt stays visible.
  if (submatrixFailure) throw static_cast<cErrCodeDa>(submatrixFailure);
}

IChannelData* FakeGroup::CreateChannel(const hx::dsc::WString& channelName, const uint32_t& type,
                                       uint32_t& index) {
  // Recorded even when the channel is then refused with null.
  created.emplace_back(std::u16string(channelName.View()), type);
  if (refuseChannels) return nullptr;
  // Read before the channel is added, so the count is the new channel's position.
  index = GetChannelCount();
  return &AddChannel(channelName.View(), type);
}

IChannelData* FakeGroup::GetChannel(const uint32_t& index) {
  if (index >= channels.size()) throw eErrIndex;
  return channels[index].get();
}

FakeChannel& FakeGroup::AddChannel(std::u16string_view channelName, uint32_t type) {
  channels.push_back(std::make_unique<FakeChannel>(channelName, type));
  return *channels.back();
}

void FakeRoot::Release() {
  // The hook runs while the groups still exist. The object then deletes itself, so it must come
  // from new and not be used afterwards.
  if (onRelease) onRelease(releaseContext);
  delete this;
}

IGroupData* FakeRoot::GetGroup(const uint32_t& index) {
  if (index >= groups.size()) throw eErrIndex;
  return groups[index].get();
}

IGroupData* FakeRoot::CreateGroup(const hx::dsc::WString& groupName, uint32_t& index) {
  created.emplace_back(groupName.View());
  if (refuseGroups) return nullptr;
  index = GetGroupCount();
  return &AddGroup(groupName.View());
}

FakeGroup& FakeRoot::AddGroup(std::u16string_view groupName) {
  groups.push_back(std::make_unique<FakeGroup>(groupName));
  return *groups.back();
}

}  // namespace rsx_1_0::test
