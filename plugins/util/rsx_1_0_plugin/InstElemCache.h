// An instance element of a writable file: the instance kind with a value
// cache in front of it.
//
// States: adapter-backed (loaded from the file, not cached: every operation
// goes to the kind), cached (created by the host, or switched when the host
// changes the groups of a root or the channels of a group: values live in
// the cache), committed (SetId with a non-empty id wrote the cache through
// the kind; from then on adapter-backed at the new position) and dead (SetId
// with an empty id: the save gave the instance no position; guarded
// operations raise eErrInvalidInstance).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "hx/dsc/StringBase.h"
#include "plugin/RecordList.h"
#include "plugin/Records.h"
#include "plugins/util/rsx_1_0_plugin/AttributeCache.h"
#include "plugins/util/rsx_1_0_plugin/AttributeCacheExternal.h"
#include "plugins/util/rsx_1_0_plugin/IRequestSupplier.h"
#include "plugins/util/rsx_1_0_plugin/I_Register_Comment.h"
#include "plugins/util/rsx_1_0_plugin/I_localcolumn.h"
#include "plugins/util/rsx_1_0_plugin/I_rsx_channel.h"
#include "plugins/util/rsx_1_0_plugin/I_rsx_channelgroup.h"
#include "plugins/util/rsx_1_0_plugin/I_rsx_root.h"
#include "plugins/util/rsx_1_0_plugin/I_submatrix.h"
#include "plugins/util/rsx_1_0_plugin/I_xx_sequence.h"

namespace rsx_1_0 {

class EntityElem;

// Values a cache hands to the kind at a commit per write, when it cannot
// hand them over at once.
inline constexpr uint32_t kCommitChunk = 0x40000;

template <class Kind, class Cache>
class InstElemCache final : public Kind {
 public:
  // `cacheArgs` construct the cache (the value cache store for the external
  // one).
  template <class... CacheArgs>
  InstElemCache(EntityElem* entity, bool cached, CacheArgs&... cacheArgs)
      : Kind(entity), cached_(cached), cache_(cacheArgs...) {}

  void GetValuesBatch(DataCache::ValueRequestList& requests) override;
  void GetValues(DataCache::ValueRequest& request) override;
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  // Cached, or when the switch rule applies: into the cache.
  void SetValues(DataCache::ValueRequest& request) override;
  void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count) override;
  bool IsAlive() override { return !cached_ || alive_; }
  // The commit: an empty id kills the instance; otherwise the kind takes
  // its position and, when cached, every held value and instance attribute.
  void SetId(const hx::dsc::WString& id) override;
  void GetInstanceAttributes(DataCache::InstanceAttributeList& out) override;
  void SetInstanceAttributes(const DataCache::InstanceAttributeList& records) override;
  void SetInstanceAttribute(const DataCache::InstanceAttributeRecord& record) override;
  // Cached: the message of code eErrUnknownAttribute for a name not held.
  void DeleteInstanceAttribute(const hx::dsc::WString& name) override;

  // Applies every request of the supplier with SetValues.
  virtual void SetValuesFrom(IRequestSupplier& supplier);
  // Stores a request in the cache (16 once dead).
  virtual void CacheValues(DataCache::ValueRequest& request);

  bool IsCached() const { return cached_; }

 private:
  void Guard() const;
  // A root's groups or a group's channels change while adapter-backed.
  static bool SwitchApplies(DataCache::ValueRequest& request);
  // Copies every value the kind answers for the attributes of `entity`.
  void SwitchToCache(DataCache::IEntityDa& entity);

  bool alive_ = true;
  bool cached_;
  Cache cache_;
  std::vector<DataCache::InstanceAttributeRecord> attributes_;
};

// An element of the kind: plain when `writable` is false, otherwise wrapped
// (with the external cache for local columns and sequences when the model's
// value cache store has a file name), in the given cached state. 81 without
// memory.
template <class Kind>
std::unique_ptr<InstElem> NewElement(EntityElem* entity, bool writable, bool cached);

// Made once, in InstElemCache.cpp.
extern template class InstElemCache<I_rsx_root, AttributeCache>;
extern template class InstElemCache<I_rsx_channelgroup, AttributeCache>;
extern template class InstElemCache<I_rsx_channel, AttributeCache>;
extern template class InstElemCache<I_submatrix, AttributeCache>;
extern template class InstElemCache<I_localcolumn, AttributeCache>;
extern template class InstElemCache<I_Register_Comment, AttributeCache>;
extern template class InstElemCache<I_xx_sequence, AttributeCache>;
extern template class InstElemCache<I_localcolumn, AttributeCacheExternal>;
extern template class InstElemCache<I_xx_sequence, AttributeCacheExternal>;

}  // namespace rsx_1_0
