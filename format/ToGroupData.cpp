/*
 * Presents one channel group of the file model to the framework. Names are read and written
 * through the root, using the stored group index, while channel lookups are answered from a list
 * of adapters owned here. That list is filled on construction for a group read from the file and
 * grows with each channel created. Both constructors look the group up at once, so it must already
 * exist in the root's file.
 */
#include "format/ToGroupData.h"

#include <string>

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "format/IChannelGroup.h"
#include "format/ToChannelData.h"
#include "format/ToRootData.h"

namespace rsx_1_0 {
namespace {

using hx::dsc::WString;

bool IsStorableType(uint32_t dataType) {
  switch (dataType) {
    case DataCache::DT_BYTE:
    case DataCache::DT_SHORT:
    case DataCache::DT_LONG:
    case DataCache::DT_FLOAT:
    case DataCache::DT_DOUBLE:
    case DataCache::DT_STRING:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Adapters are made in channel order, so here a position in the list equals the file model's
// channel index.
ToGroupData::ToGroupData(ToRootData* root, uint32_t g) : root_(root), g_(g) {
  const uint32_t count = root_->GetChannelGroup(g_)->GetChannelCount();
  NoMemoryOnBadAlloc([&] {
    channels_.reserve(count);
    for (uint32_t c = 0; c < count; ++c) {
      channels_.push_back(std::make_unique<ToChannelData>(root_, g_, c));
    }
  });
}

ToGroupData::ToGroupData(ToRootData* root, const WString& name, uint32_t g) : root_(root), g_(g) {
  root_->GetChannelGroup(g_)->SetName(name);
}

// Defined where ToChannelData is a complete type, which unique_ptr needs to delete the adapters.
ToGroupData::~ToGroupData() = default;

WString& ToGroupData::GetName(WString& out) {
  root_->GetChannelGroup(g_)->GetName(out);
  // The substitute is built on each call and not stored: group 2 without a name reads as
  // "rsx_channelgroup 2".
  if (out.empty()) {
    out = u"rsx_channelgroup ";
    for (char digit : std::to_string(g_)) out.push_back(static_cast<char16_t>(digit));
  }
  return out;
}

void ToGroupData::SetAttribute(const WString& name, const DataCache::AttributeValue& value) {
  if (name != u"name") return;
  WString text;
  if (!ValueText(value, text)) return;
  root_->GetChannelGroup(g_)->SetName(text);
}

IChannelData* ToGroupData::CreateChannel(const WString& name, const uint32_t& dataType,
                                         uint32_t& index) {
  if (!IsStorableType(dataType)) throw DataCache::eErrInvalidArgument;
  // Reserving before the file model makes its channel means the push_back below cannot run out of
  // memory.
  NoMemoryOnBadAlloc([&] { channels_.reserve(channels_.size() + 1); });
  uint32_t c = 0;
  if (root_->GetChannelGroup(g_)->CreateChannel(c) == nullptr) {
    throw DataCache::eErrInvalidArgument;
  }
  auto channel = NoMemoryOnBadAlloc(
      [&] { return std::make_unique<ToChannelData>(root_, name, dataType, g_, c); });
  // The size before the push is the new adapter's position: 3 when three are already listed.
  index = static_cast<uint32_t>(channels_.size());
  channels_.push_back(std::move(channel));
  return channels_.back().get();
}

uint32_t ToGroupData::GetChannelCount() {
  return static_cast<uint32_t>(channels_.size());
}

IChannelData* ToGroupData::GetChannel(const uint32_t& index) {
  if (index >= channels_.size()) throw DataCache::eErrIndex;
  return channels_[index].get();
}

}  // namespace rsx_1_0
