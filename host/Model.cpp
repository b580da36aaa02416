/*
 * Keeps two strings behind a reference count: Create hands over the object with a count of 1, and
 * the Release that reaches 0 deletes it.
 */
#include "host/Model.h"

namespace psm::host {

Model* Model::Create(std::u16string_view address, std::u16string_view name) {
  return new Model(address, name);
}

DataCache::HRESULT Model::QueryInterface(const DataCache::GUID& iid, void** out) {
  if (!out) return DataCache::E_NOINTERFACE;
  if (iid == DataCache::IID_IUnknown) {
    *out = static_cast<DataCache::IUnknownDa*>(this);
    AddRef();
    return DataCache::S_OK;
  }
  *out = nullptr;
  return DataCache::E_NOINTERFACE;
}

uint32_t Model::AddRef() {
  return ++references_;
}

uint32_t Model::Release() {
  // The count is kept in a local because references_ no longer exists after the delete.
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

DataCache::WStringDa& Model::GetAddress(DataCache::WStringDa& out) {
  out.Assign(address_);
  return out;
}

}  // namespace psm::host
