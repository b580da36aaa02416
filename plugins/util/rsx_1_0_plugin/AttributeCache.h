// Values the host wrote to one instance, held in memory per attribute handle
// (compared as a pointer) until the instance is committed. Of DT_ID values
// the cache holds one reference on every handle it keeps, and hands readers
// references of their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "hx/dsc/ThreadPool.h"
#include "plugin/AttributeValue.h"
#include "plugin/Records.h"

namespace rsx_1_0 {

class AttributeCache {
 public:
  AttributeCache() = default;
  AttributeCache(const AttributeCache&) = delete;
  AttributeCache& operator=(const AttributeCache&) = delete;
  ~AttributeCache() { Clear(); }

  bool Holds(DataCache::IAttributeDa* attribute) const;
  // 0 when nothing is held for the attribute.
  uint32_t GetCount(DataCache::IAttributeDa* attribute) const;
  // The held values from the request's start index, at most its count of
  // them (each handle a new reference); the request stays untouched when
  // nothing is held. 14 for a start beyond the held values.
  void GetValues(DataCache::ValueRequest& request) const;
  // Writes the request's values from its start index on, extending the held
  // values as needed. A first write must start at the first value; a start
  // beyond the held values raises eErrIndex, a different type eErrTypeMismatch. When it fails
  // nothing held changes. A long first run of numbers is copied on up to
  // `threads` threads of the pool.
  void Store(const DataCache::ValueRequest& request, unsigned threads = 1);
  // Shortens the held values; a cache never grows by resizing.
  void Resize(DataCache::IAttributeDa* attribute, uint32_t count);
  // Drops everything, releasing the handles held.
  void Clear() noexcept;

  // The attributes held, in the cache's order.
  std::vector<DataCache::IAttributeDa*> Attributes() const;
  // Lets `request` read all values held for the attribute without copying
  // them and without references; valid until the cache next changes. Always
  // succeeds for an attribute held here.
  bool HandOver(DataCache::IAttributeDa* attribute, DataCache::ValueRequest& request) const;
  // Moves the values held for the attribute into `request` (empty before),
  // which then owns them, so that the one they are committed to may keep
  // the array instead of copying it; the cache holds nothing for the
  // attribute until PutBack. False, and nothing moves, for DT_ID values (the
  // cache holds their references) or an attribute not held.
  bool TakeOut(DataCache::IAttributeDa* attribute, DataCache::ValueRequest& request);
  // Gives back what TakeOut moved and `request` still holds.
  void PutBack(DataCache::IAttributeDa* attribute, DataCache::ValueRequest& request) noexcept;

 private:
  std::map<DataCache::IAttributeDa*, DataCache::AttributeValue> values_;
  // Taken at the first copy on threads and held from then on, so that the
  // pool is not started again for every run.
  std::shared_ptr<hx::dsc::ThreadPool> pool_;
};

}  // namespace rsx_1_0
