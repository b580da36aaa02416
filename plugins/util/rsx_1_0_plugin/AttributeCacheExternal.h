// Values the host wrote to one instance, with the bulky ones in the value
// cache store: an attribute whose data type the store's file can hold gets
// a channel there from its first write on; everything else stays in an
// in-memory cache of its own. Channels are handed back to the file when the
// cache is emptied, so the cache must go before the store.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "plugin/Records.h"
#include "plugins/util/rsx_1_0_plugin/AttributeCache.h"
#include "plugins/util/rsx_1_0_plugin/ExternalCache.h"
#include "util/binaryfiles/IChannel.h"

namespace rsx_1_0 {

class AttributeCacheExternal {
 public:
  explicit AttributeCacheExternal(ExternalCache& store) : store_(store) {}
  AttributeCacheExternal(const AttributeCacheExternal&) = delete;
  AttributeCacheExternal& operator=(const AttributeCacheExternal&) = delete;
  ~AttributeCacheExternal();

  bool Holds(DataCache::IAttributeDa* attribute) const;
  uint32_t GetCount(DataCache::IAttributeDa* attribute);
  // From a channel: 14 "Should skip more values than available!" for a
  // start beyond its values.
  void GetValues(DataCache::ValueRequest& request);
  // A new channel only from the first value on: 14 "Illegal number of
  // values to skip!" otherwise.
  void Store(const DataCache::ValueRequest& request, unsigned threads = 1);
  // Shortens the held values; never grows them.
  void Resize(DataCache::IAttributeDa* attribute, uint32_t count);
  void Clear();

  // Channel attributes first, then the in-memory ones.
  std::vector<DataCache::IAttributeDa*> Attributes() const;
  // Only in-memory attributes are handed over whole; channels are read in
  // ranges with GetValues.
  bool HandOver(DataCache::IAttributeDa* attribute, DataCache::ValueRequest& request) const;
  // As AttributeCache's, for in-memory attributes only.
  bool TakeOut(DataCache::IAttributeDa* attribute, DataCache::ValueRequest& request);
  void PutBack(DataCache::IAttributeDa* attribute, DataCache::ValueRequest& request) noexcept;

 private:
  hx::util::file::bin::IChannel* ChannelOf(DataCache::IAttributeDa* attribute) const;

  ExternalCache& store_;
  std::map<DataCache::IAttributeDa*, hx::util::file::bin::IChannel*> channels_;
  AttributeCache memory_;
};

}  // namespace rsx_1_0
