/*
 * Hands out numbers by setting id from a reference-counted object. SetNumber and Remove maintain
 * the map, and GetSetting looks an id up there and copies its number into a one-element array
 * obtained from the host services.
 */
#include "host/Settings.h"

#include "DataCache/Errors.h"

namespace psm::host {

Settings* Settings::Create(DataCache::IHostServicesDa& services) {
  return new Settings(services);
}

DataCache::HRESULT Settings::QueryInterface(const DataCache::GUID& iid, void** out) {
  if (!out) return DataCache::E_NOINTERFACE;
  if (iid == DataCache::IID_IUnknown || iid == DataCache::IID_ISettingsDa) {
    *out = static_cast<DataCache::ISettingsDa*>(this);
    AddRef();
    return DataCache::S_OK;
  }
  *out = nullptr;
  return DataCache::E_NOINTERFACE;
}

uint32_t Settings::AddRef() {
  return ++references_;
}

uint32_t Settings::Release() {
  // The count is copied to a local because the member is gone once the object has deleted itself.
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

std::optional<double> Settings::Number(uint32_t id) const {
  const auto found = numbers_.find(id);
  if (found == numbers_.end()) return std::nullopt;
  return found->second;
}

void Settings::GetSetting(const uint32_t& id, DataCache::AttributeValueDa& out) {
  ++queries_;
  if (out.data || out.count != 0) ++misuses_;
  const auto found = numbers_.find(id);
  if (found == numbers_.end()) return;
  // The out-parameter's old content is the caller's: it is not released.
  const uint32_t type = DataCache::DT_DOUBLE;
  const int32_t count = 1;
  // The array is obtained before any field of the value is written, so a failed allocation leaves
  // the value as it came in, though the call is already counted.
  auto* element = static_cast<double*>(services_->Allocate(type, count));
  if (!element) throw DataCache::eErrNoMemory;
  *element = found->second;
  out.data = element;
  out.flags = 0;
  out.type = type;
  out.count = count;
}

}  // namespace psm::host
