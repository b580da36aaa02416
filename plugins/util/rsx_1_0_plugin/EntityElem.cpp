/*
 * Keeps the instances of one entity and finds them by position, by element or by id. owned_ holds
 * the elements' lifetime, instances_ their order, and ids_ and byId_ map in both directions, so a
 * change of id has to update both maps. Loading waits for the first listing, search by id or
 * creation, and is left to LoadInstances of the derived kinds. Loaded elements arrive through
 * AddLoaded and the host's through AddCreated; both end in AddInstance.
 */
#include "plugins/util/rsx_1_0_plugin/EntityElem.h"

#include <algorithm>
#include <new>

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

EntityElem::EntityElem(GlobalObj* model, IEntityDa* hostEntity)
    : hostEntity_(hostEntity), model_(model) {
  if (hostEntity_) hostEntity_->AddRef();
}

EntityElem::~EntityElem() {
  // The instances first: their caches may still hold handles of this entity.
  byId_.clear();
  ids_.clear();
  instances_.clear();
  owned_.clear();
  if (hostEntity_) hostEntity_->Release();
}

uint32_t EntityElem::GetInstanceCount(void* filter) {
  EnsureLoaded(filter);
  return static_cast<uint32_t>(instances_.size());
}

const std::vector<InstElem*>& EntityElem::GetInstances(void* filter) {
  EnsureLoaded(filter);
  return instances_;
}

InstElem* EntityElem::CreateInstance(IInstanceSourceDa*) {
  throw eErrCannotCreate;
}

void EntityElem::DeleteInstance(InstElem*) {
  throw eErrUnknownInstance;
}

WString EntityElem::GetInstanceId(InstElem* element) {
  const auto it = ids_.find(element);
  if (it == ids_.end()) throw eErrUnknownInstance;
  return it->second;
}

InstElem* EntityElem::FindInstance(const WString& id) {
  EnsureLoaded(nullptr);
  const auto it = byId_.find(id);
  if (it == byId_.end()) throw eErrUnknownInstance;
  return it->second;
}

IEntityDa* EntityElem::GetHostEntity() {
  if (!hostEntity_) throw eErrUnknownEntity;
  return hostEntity_;
}

void EntityElem::LoadInstances(void*) {}

// Looks at the elements registered so far and does not start a load.
bool EntityElem::Contains(InstElem* element) {
  return std::find(instances_.begin(), instances_.end(), element) != instances_.end();
}

void EntityElem::SetInstanceId(const WString& id, InstElem* element) {
  if (!element) throw eErrInvalidInstance;
  const auto it = ids_.find(element);
  if (it == ids_.end()) {
    ids_.emplace(element, id);
    byId_[id] = element;
    return;
  }
  if (it->second == id) return;
  const auto old = byId_.find(it->second);
  // The old id is removed only while it still leads to this element. If A has id 1 and B is then
  // given 1 too, byId_ leads to B; when A later moves to 2, B's entry has to stay.
  if (old != byId_.end() && old->second == element) byId_.erase(old);
  it->second = id;
  byId_[id] = element;
}

InstElem* EntityElem::RegisterNewInstance(std::unique_ptr<InstElem> element) {
  if (!element) throw eErrInvalidInstance;
  const WString id = model_->NewTemporaryId(element.get());
  return AddInstance(id, std::move(element));
}

InstElem* EntityElem::AddInstance(const WString& id, std::unique_ptr<InstElem> element) {
  if (!element) throw eErrInvalidInstance;
  InstElem* const raw = element.get();
  try {
    owned_.push_back(std::move(element));
    instances_.push_back(raw);
  } catch (const std::bad_alloc&) {
    // The element goes with the unique pointer where it still is.
    if (!owned_.empty() && owned_.back().get() == raw) owned_.pop_back();
    throw eErrNoMemory;
  }
  ids_[raw] = id;
  // For an id already in use the newer element takes over the lookup, while the older one stays in
  // the list and keeps its entry in ids_.
  byId_[id] = raw;
  return raw;
}

IRootData& EntityElem::Root() const {
  return model_->RootData();
}

void EntityElem::EnsureLoaded(void* filter) {
  if (loaded_) return;
  // Set before loading, so that a call coming back here from LoadInstances does not start a second
  // load. It also means that a load that throws is not tried again.
  loaded_ = true;
  LoadInstances(filter);
}

void EntityElem::AddLoaded(const WString& id, std::unique_ptr<InstElem> element) {
  InstElem* added = AddInstance(id, std::move(element));
  added->SetId(id);
}

InstElem* EntityElem::AddCreated(std::unique_ptr<InstElem> element, IInstanceSourceDa* initial) {
  // The derived LoadInstances do nothing once an instance exists, so registering the new element
  // first would keep the file's instances out of the list.
  EnsureLoaded(nullptr);
  InstElem* added = RegisterNewInstance(std::move(element));
  if (initial) added->Store(initial);
  return added;
}

}  // namespace rsx_1_0
