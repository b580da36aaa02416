/*
 * Splits the values one instance receives between channels of the value cache store and an
 * in-memory cache. Every access first looks for a channel; without one it goes to memory_. Store
 * makes the choice at an attribute's first write, by data type and by whether the store gives a
 * channel for the values. A channel then stays the attribute's place until Clear, which hands all
 * channels back to the store. Whole-array transfer (HandOver, TakeOut) works for attributes in
 * memory, while a false for a channel sends the caller to GetValues.
 */
#include <algorithm>

#include "DataCache/Errors.h"
#include "plugin/HostMessages.h"
#include "plugins/util/rsx_1_0_plugin/AttributeCacheExternal.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::util::file::bin::IChannel;

AttributeCacheExternal::~AttributeCacheExternal() {
  try {
    Clear();
  } catch (...) {
    // The file is deleted with the store anyway.
  }
}

IChannel* AttributeCacheExternal::ChannelOf(IAttributeDa* attribute) const {
  const auto it = channels_.find(attribute);
  return it == channels_.end() ? nullptr : it->second;
}

bool AttributeCacheExternal::Holds(IAttributeDa* attribute) const {
  return ChannelOf(attribute) != nullptr || memory_.Holds(attribute);
}

// The store counts in 64 bits and the result is capped at INT32_MAX, so a longer channel reports
// fewer values than it holds.
uint32_t AttributeCacheExternal::GetCount(IAttributeDa* attribute) {
  IChannel* channel = ChannelOf(attribute);
  if (!channel) return memory_.GetCount(attribute);
  return static_cast<uint32_t>(std::min<uint64_t>(store_.GetCount(*channel), INT32_MAX));
}

void AttributeCacheExternal::GetValues(ValueRequest& request) {
  IChannel* channel = ChannelOf(&request.Attribute());
  if (!channel) {
    memory_.GetValues(request);
    return;
  }
  const uint64_t n = store_.GetCount(*channel);
  const uint64_t start = static_cast<uint64_t>(request.StartIndex());
  if (start > n) {
    throw MakeHostMessage(HostMessage::kStoredValuesSkipPastEnd);
  }
  // With 10 values held, a start of 8 and a count of 5, available is 2 and so m is 2. A start of
  // 10 passes the check above, leaves m at 0 and returns with the request's value untouched.
  const int64_t available = static_cast<int64_t>(std::min<uint64_t>(n - start, INT32_MAX));
  const int32_t m = static_cast<int32_t>(std::min<int64_t>(available, request.count));
  if (m <= 0) return;
  store_.Read(*channel, start, m, request.Value());
}

void AttributeCacheExternal::Store(const ValueRequest& request, unsigned threads) {
  IAttributeDa* const attribute = &request.Attribute();
  if (IChannel* channel = ChannelOf(attribute)) {
    store_.Write(request, *channel);
    return;
  }
  // An attribute already held in memory stays there, even if its type would fit the file, so that
  // its values are not split over two places.
  if (!memory_.Holds(attribute) && ExternalCache::CanHold(attribute->GetDataType())) {
    if (request.StartIndex() != 0) {
      throw MakeHostMessage(HostMessage::kStoredValuesFirstWriteSkips);
    }
    // An empty first write creates no channel, so the attribute still counts as not held.
    if (request.Value().GetCount() < 1) return;
    // Values of a type the file cannot hold, though the attribute's could,
    // stay in memory.
    if (IChannel* channel = store_.CreateChannel(request.Value())) {
      // Until the map knows the channel, nothing else here could give it back, so a failed
      // insertion drops it before the error goes on.
      try {
        channels_.emplace(attribute, channel);
      } catch (...) {
        store_.Drop(*channel);
        throw;
      }
      return;
    }
  }
  memory_.Store(request, threads);
}

void AttributeCacheExternal::Resize(IAttributeDa* attribute, uint32_t count) {
  IChannel* channel = ChannelOf(attribute);
  if (!channel) {
    memory_.Resize(attribute, count);
    return;
  }
  // An equal or larger count leaves the channel as it is.
  if (count < store_.GetCount(*channel)) store_.SetCount(*channel, count);
}

void AttributeCacheExternal::Clear() {
  memory_.Clear();
  // Each entry leaves the map before its channel is dropped. Should Drop throw, a second Clear,
  // such as the destructor's, goes on with the remaining channels and does not drop the same one
  // twice.
  while (!channels_.empty()) {
    IChannel* channel = channels_.begin()->second;
    channels_.erase(channels_.begin());
    store_.Drop(*channel);
  }
}

std::vector<IAttributeDa*> AttributeCacheExternal::Attributes() const {
  std::vector<IAttributeDa*> attributes;
  attributes.reserve(channels_.size());
  for (const auto& entry : channels_) attributes.push_back(entry.first);
  for (IAttributeDa* attribute : memory_.Attributes()) attributes.push_back(attribute);
  return attributes;
}

bool AttributeCacheExternal::HandOver(IAttributeDa* attribute, ValueRequest& request) const {
  if (ChannelOf(attribute)) return false;
  return memory_.HandOver(attribute, request);
}

bool AttributeCacheExternal::TakeOut(IAttributeDa* attribute, ValueRequest& request) {
  if (ChannelOf(attribute)) return false;
  return memory_.TakeOut(attribute, request);
}

void AttributeCacheExternal::PutBack(IAttributeDa* attribute, ValueRequest& request) noexcept {
  memory_.PutBack(attribute, request);
}

}  // namespace rsx_1_0
