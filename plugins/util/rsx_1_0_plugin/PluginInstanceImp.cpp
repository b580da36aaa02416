/*
 * Implements a reference-counted handle that ties a host entity to an instance element. Create
 * checks the entity before the constructor takes its reference, and the last Release deletes the
 * handle, whose destructor gives that reference back. The element is neither counted nor deleted,
 * so it has to outlive every use of the handle.
 */
#include "plugins/util/rsx_1_0_plugin/PluginInstanceImp.h"

#include <new>

#include "DataCache/Errors.h"

namespace rsx_1_0 {

using namespace DataCache;

IPluginInstanceDa* PluginInstanceImp::Create(IEntityDa* entity, InstElem* element) {
  if (!entity) throw eErrNoEntityHandle;
  auto* handle = new (std::nothrow) PluginInstanceImp(entity, element);
  if (!handle) throw eErrNoMemory;
  return handle;
}

PluginInstanceImp::PluginInstanceImp(IEntityDa* entity, InstElem* element)
    : entity_(entity), element_(element) {
  entity_->AddRef();
}

PluginInstanceImp::~PluginInstanceImp() {
  entity_->Release();
}

HRESULT PluginInstanceImp::QueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IPluginInstanceDa || iid == IID_IUnknown) {
    *out = static_cast<IPluginInstanceDa*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  // The output is null on refusal, and no reference has been added.
  return E_NOINTERFACE;
}

uint32_t PluginInstanceImp::AddRef() {
  return ++references_;
}

uint32_t PluginInstanceImp::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

WStringDa& PluginInstanceImp::GetText(WStringDa& out) {
  out.Assign(u"");
  return out;
}

void* PluginInstanceImp::GetElement() {
  return element_;
}

WStringDa& PluginInstanceImp::GetEntityName(WStringDa& out) {
  return entity_->GetName(out);
}

IEntityDa* PluginInstanceImp::GetEntity() {
  return entity_;
}

uint64_t PluginInstanceImp::ReservedValue() {
  return 0;
}

uint64_t PluginInstanceImp::GetTag() {
  return tag_;
}

void PluginInstanceImp::SetTag(uint64_t tag) {
  tag_ = tag;
}

bool PluginInstanceImp::IsSame(IPluginInstanceDa* other) {
  if (!other) return false;
  if (other->GetElement() != GetElement() || other->GetEntity() != GetEntity()) return false;
  const uint64_t otherTag = other->GetTag();
  // A zero tag matches any other: tags 0 and 5 are the same instance, tags 4 and 5 are not,
  // provided element and entity agree.
  if (tag_ == 0 || otherTag == 0) return true;
  return tag_ == otherTag;
}

InstElem* PluginInstanceImp::ElementOf(IPluginInstanceDa* handle) {
  // The cast from void pointer is valid because the handle stored exactly an InstElem pointer; a
  // pointer to a derived class would first need converting to InstElem.
  return handle ? static_cast<InstElem*>(handle->GetElement()) : nullptr;
}

}  // namespace rsx_1_0
