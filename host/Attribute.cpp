/*
 * Serves the stored name, base name and type of one attribute, and leaves lifetime to the owning
 * entity, whose count AddRef and Release change.
 */
#include "host/Attribute.h"

#include "host/Entity.h"

namespace psm::host {

Attribute::Attribute(Key, Entity& entity, std::u16string_view name, std::u16string_view baseName,
                     uint32_t dataType)
    : entity_(entity), name_(name), baseName_(baseName), dataType_(dataType) {}

// A null `out` and any other identifier give the same code, but only the latter also clears
// `*out`. A match takes a reference on the entity, which the caller has to release.
DataCache::HRESULT Attribute::QueryInterface(const DataCache::GUID& iid, void** out) {
  if (!out) return DataCache::E_NOINTERFACE;
  if (iid == DataCache::IID_IUnknown) {
    *out = static_cast<DataCache::IUnknownDa*>(this);
    AddRef();
    return DataCache::S_OK;
  }
  *out = nullptr;
  return DataCache::E_NOINTERFACE;
}

uint32_t Attribute::AddRef() {
  return entity_.AddRef();
}

uint32_t Attribute::Release() {
  // May delete the entity and this attribute with it: nothing may follow.
  return entity_.Release();
}

DataCache::WStringDa& Attribute::GetName(DataCache::WStringDa& out) {
  out.Assign(name_);
  return out;
}

DataCache::WStringDa& Attribute::GetBaseName(DataCache::WStringDa& out) {
  out.Assign(baseName_);
  return out;
}

DataCache::IEntityDa* Attribute::GetEntity() {
  return &entity_;
}

}  // namespace psm::host
