/*
 * Wraps an instance kind so that the host's writes can be held back and later committed to the
 * adapter. The flag cached_ picks the source: while false, calls pass to Kind; while true, they
 * work on cache_ and attributes_. An element is either created cached or becomes so in SetValues,
 * where SwitchToCache first copies the adapter's state. SetId with an id commits what is held and
 * returns to the adapter, while an empty id marks the element dead, after which guarded calls
 * raise eErrInvalidInstance. NewElement decides whether an element is wrapped and which cache it
 * gets.
 */
#include "plugins/util/rsx_1_0_plugin/InstElemCache.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "DataCache/Errors.h"
#include "hx/dsc/CompareNoCase.h"
#include "plugin/HostMessages.h"
#include "plugins/util/rsx_1_0_plugin/EntityElem.h"
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

namespace {

// Everything the host could ask of one attribute.
constexpr int32_t kAllValues = 0x7fffffff;

WString EntityNameOf(IEntityDa& entity) {
  WStringDa name;
  entity.GetName(name);
  return WString(name.View());
}

}  // namespace

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::Guard() const {
  // Both flags matter: SetId with an empty id sets cached_ along with clearing alive_, so a dead
  // element is recognised here.
  if (cached_ && !alive_) throw eErrInvalidInstance;
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::GetValuesBatch(ValueRequestList& requests) {
  // GetValues checks again for each request; this check makes a dead element fail for an empty
  // batch too.
  Guard();
  for (ValueRequest& request : requests) GetValues(request);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::GetValues(ValueRequest& request) {
  if (!cached_) {
    Kind::GetValues(request);
    return;
  }
  Guard();
  cache_.GetValues(request);
}

template <class Kind, class Cache>
uint32_t InstElemCache<Kind, Cache>::GetValueCount(IAttributeDa* attribute) {
  if (!cached_) return Kind::GetValueCount(attribute);
  Guard();
  return cache_.GetCount(attribute);
}

template <class Kind, class Cache>
bool InstElemCache<Kind, Cache>::SwitchApplies(ValueRequest& request) {
  IAttributeDa& attribute = request.Attribute();
  if (attribute.GetDataType() != DT_ID) return false;
  IEntityDa* entity = attribute.GetEntity();
  // SetValues dereferences the attribute's entity after a true result, so this null test protects
  // that call as well.
  if (!entity) return false;
  const WString entityName = EntityNameOf(*entity);
  const WString name = Kind::NameOf(attribute);
  // Only two relation writes start caching: the root's groups and a group's channels. Entity names
  // are compared without case, attribute names exactly.
  return (hx::dsc::CompareNoCase(entityName, names::kRoot) == 0 && name == names::kChannelGroups) ||
         (hx::dsc::CompareNoCase(entityName, names::kChannelGroup) == 0 &&
          name == names::kChannels);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::SwitchToCache(IEntityDa& entity) {
  // Filled while still adapter-backed, so that a failing read leaves the
  // instance as it was.
  try {
    const int32_t n = entity.GetAttributeCount();
    for (int32_t i = 0; i < n; ++i) {
      IAttributeDa* attribute = entity.GetAttribute(static_cast<uint32_t>(i));
      if (!attribute) continue;
      // Starting at position 1 with the largest count makes the kind deliver the attribute in
      // full.
      OwnedRequest read(1, kAllValues, attribute);
      // The Kind:: prefix bypasses this class's override and reads from the adapter.
      Kind::GetValues(read);
      // Attributes without values are left out of the cache.
      if (read.Value().GetCount() >= 1) cache_.Store(read);
    }
    InstanceAttributeList records;
    Kind::GetInstanceAttributes(records);
    for (const InstanceAttributeRecord& record : records) attributes_.push_back(record);
  } catch (...) {
    cache_.Clear();
    attributes_.clear();
    throw;
  }
  // Set last, once everything has been copied. Until then a failure can clear the partial copy and
  // leave the element reading from its adapter.
  cached_ = true;
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::SetValues(ValueRequest& request) {
  if (!cached_) {
    if (!SwitchApplies(request)) {
      Kind::SetValues(request);
      return;
    }
    // The switch copies the old state first; the triggering request is then stored over it below,
    // so the new values win.
    SwitchToCache(*request.Attribute().GetEntity());
  }
  CacheValues(request);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::ResizeValues(IAttributeDa* attribute, const uint32_t& count) {
  if (!cached_) {
    Kind::ResizeValues(attribute, count);
    return;
  }
  Guard();
  cache_.Resize(attribute, count);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::SetId(const WString& id) {
  // An empty id ends the element: what was held is discarded without being committed.
  if (id.empty()) {
    alive_ = false;
    cached_ = true;
    cache_.Clear();
    attributes_.clear();
    return;
  }
  // Must precede the commit, because a kind may take its adapter position from the id. Writing
  // first would send the values to the old position, for a new group that of index 0.
  Kind::SetId(id);
  if (!cached_) return;

  for (IAttributeDa* attribute : cache_.Attributes()) {
    const uint32_t count = cache_.GetCount(attribute);
    ValueRequest whole(1, static_cast<int32_t>(count), attribute);
    // Each attribute is committed in one of three ways, tried in turn: its array is taken out of
    // the cache, it is handed over, or it is copied in chunks.
    if (cache_.TakeOut(attribute, whole)) {
      // The kind may keep the array itself; what it does not keep goes with
      // `whole`, as it would have gone with the cache.
      try {
        if (!Kind::KeepValues(whole)) Kind::SetValues(whole);
      } catch (...) {
        // Returns the array to the cache before the error goes on. Since cached_ is still true,
        // the element keeps answering from the cache.
        cache_.PutBack(attribute, whole);
        throw;
      }
      continue;
    }
    if (cache_.HandOver(attribute, whole)) {
      Kind::SetValues(whole);
      continue;
    }
    // Were kCommitChunk 1000, 2500 values would go out from positions 1, 1001 and 2001 with counts
    // 1000, 1000 and 500. The kind must therefore accept writes that start past the first value.
    for (uint32_t done = 0; done < count; done += kCommitChunk) {
      OwnedRequest chunk(static_cast<int32_t>(done + 1),
                         static_cast<int32_t>(std::min(kCommitChunk, count - done)), attribute);
      cache_.GetValues(chunk);
      Kind::SetValues(chunk);
    }
  }
  cache_.Clear();

  // Held attributes follow the values, and an empty list is not sent.
  if (!attributes_.empty()) {
    InstanceAttributeList records;
    records.reserve(static_cast<uint32_t>(attributes_.size()));
    for (const InstanceAttributeRecord& record : attributes_) records.push_back(record);
    Kind::SetInstanceAttributes(records);
    attributes_.clear();
  }
  // Cleared last, so a failed commit leaves the element in its cached state.
  cached_ = false;
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::GetInstanceAttributes(InstanceAttributeList& out) {
  if (!cached_) {
    Kind::GetInstanceAttributes(out);
    return;
  }
  out.clear();
  out.reserve(static_cast<uint32_t>(attributes_.size()));
  for (const InstanceAttributeRecord& record : attributes_) out.push_back(record);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::SetInstanceAttributes(const InstanceAttributeList& records) {
  if (!cached_) {
    Kind::SetInstanceAttributes(records);
    return;
  }
  // An empty list changes nothing; it does not delete the held attributes.
  if (records.empty()) return;
  // The copy is built before the swap, so running out of memory leaves the held list intact. The
  // new records replace the whole list and are not merged into it.
  std::vector<InstanceAttributeRecord> copy(records.begin(), records.end());
  attributes_.swap(copy);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::SetInstanceAttribute(const InstanceAttributeRecord& record) {
  if (!cached_) {
    Kind::SetInstanceAttribute(record);
    return;
  }
  for (InstanceAttributeRecord& held : attributes_) {
    // Names match without case and the whole record is replaced: setting "unit" over a held "Unit"
    // leaves one record, now spelled "unit".
    if (hx::dsc::CompareNoCase(held.Name(), record.Name()) == 0) {
      held = record;
      return;
    }
  }
  attributes_.push_back(record);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::DeleteInstanceAttribute(const WString& name) {
  if (!cached_) {
    Kind::DeleteInstanceAttribute(name);
    return;
  }
  const auto it = std::find_if(attributes_.begin(), attributes_.end(), [&](const auto& held) {
    return hx::dsc::CompareNoCase(held.Name(), name) == 0;
  });
  // Deleting an unknown name is an error that carries the name to the host.
  if (it == attributes_.end()) {
    throw MakeHostMessage(HostMessage::kNoSuchCustomProperty, name);
  }
  attributes_.erase(it);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::SetValuesFrom(IRequestSupplier& supplier) {
  // Checked before the loop, so a dead element raises even when the supplier has no request. The
  // first request may start caching, and the later ones then go to the cache.
  Guard();
  while (ValueRequest* request = supplier.NextRequest()) SetValues(*request);
}

template <class Kind, class Cache>
void InstElemCache<Kind, Cache>::CacheValues(ValueRequest& request) {
  // Needed here because SetValues does not call Guard() on its cached path.
  if (!alive_) throw eErrInvalidInstance;
  cache_.Store(request, this->GetEntity()->Model().RootData().GetThreadCount());
}

template <class Kind>
std::unique_ptr<InstElem> NewElement(EntityElem* entity, bool writable, bool cached) {
  try {
    // An element that cannot be written needs no cache, so the bare kind is returned and the
    // cached argument has no effect.
    if (!writable) return std::make_unique<Kind>(entity);
    // These two kinds alone may use the external store, and only when it has a file name;
    // otherwise they fall through to the cache in memory.
    if constexpr (std::is_same_v<Kind, I_localcolumn> || std::is_same_v<Kind, I_xx_sequence>) {
      ExternalCache& store = entity->Model().ValueCacheStore();
      if (store.HasFileName()) {
        return std::make_unique<InstElemCache<Kind, AttributeCacheExternal>>(entity, cached, store);
      }
    }
    return std::make_unique<InstElemCache<Kind, AttributeCache>>(entity, cached);
  } catch (const std::bad_alloc&) {
    // Allocation failures leave as the error code the rest of the plugin raises.
    throw eErrNoMemory;
  }
}

// The member bodies exist only in this source, so other sources link against these instantiations.
// A new kind needs an entry here and one in the NewElement list below.
template class InstElemCache<I_rsx_root, AttributeCache>;
template class InstElemCache<I_rsx_channelgroup, AttributeCache>;
template class InstElemCache<I_rsx_channel, AttributeCache>;
template class InstElemCache<I_submatrix, AttributeCache>;
template class InstElemCache<I_localcolumn, AttributeCache>;
template class InstElemCache<I_Register_Comment, AttributeCache>;
template class InstElemCache<I_xx_sequence, AttributeCache>;
// The external variants match the two kinds named in NewElement; extending that test calls for
// another entry here.
template class InstElemCache<I_localcolumn, AttributeCacheExternal>;
template class InstElemCache<I_xx_sequence, AttributeCacheExternal>;

// NewElement is likewise defined only here, with one instantiation for each kind.
template std::unique_ptr<InstElem> NewElement<I_rsx_root>(EntityElem*, bool, bool);
template std::unique_ptr<InstElem> NewElement<I_rsx_channelgroup>(EntityElem*, bool, bool);
template std::unique_ptr<InstElem> NewElement<I_rsx_channel>(EntityElem*, bool, bool);
template std::unique_ptr<InstElem> NewElement<I_submatrix>(EntityElem*, bool, bool);
template std::unique_ptr<InstElem> NewElement<I_localcolumn>(EntityElem*, bool, bool);
template std::unique_ptr<InstElem> NewElement<I_Register_Comment>(EntityElem*, bool, bool);
template std::unique_ptr<InstElem> NewElement<I_xx_sequence>(EntityElem*, bool, bool);

}  // namespace rsx_1_0
