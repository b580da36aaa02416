/*
 * Answers name, count and lookup queries about one entity and counts its references. Attributes
 * are appended through AddAttribute and then read back by index or by a linear scan in insertion
 * order. The interface lookups unwrap the wide string and share the scans with the host's own
 * FindByName and FindByBaseName. The counter is a plain integer, so AddRef and Release from
 * several threads need outside ordering.
 */
#include "host/Entity.h"

#include <limits>

#include "host/AsciiCase.h"

namespace psm::host {

Entity* Entity::Create(std::u16string_view name) {
  return new Entity(name);
}

DataCache::HRESULT Entity::QueryInterface(const DataCache::GUID& iid, void** out) {
  if (!out) return DataCache::E_NOINTERFACE;
  if (iid == DataCache::IID_IUnknown) {
    *out = static_cast<DataCache::IUnknownDa*>(this);
    AddRef();
    return DataCache::S_OK;
  }
  *out = nullptr;
  return DataCache::E_NOINTERFACE;
}

uint32_t Entity::AddRef() {
  return ++references_;
}

uint32_t Entity::Release() {
  // The result is kept in a local because the object, counter included, is gone once the count
  // reaches zero.
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

DataCache::WStringDa& Entity::GetName(DataCache::WStringDa& out) {
  out.Assign(name_);
  return out;
}

int32_t Entity::GetAttributeCount() {
  // A model never comes near the limit; clamp rather than wrap.
  constexpr size_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(attributes_.size() < kMax ? attributes_.size() : kMax);
}

DataCache::IAttributeDa* Entity::GetAttribute(uint32_t index) {
  // The index is unsigned, so a caller's -1 arrives as 4294967295 and falls out of range like
  // other large values.
  return index < attributes_.size() ? &attributes_[index] : nullptr;
}

DataCache::IAttributeDa* Entity::FindAttribute(const DataCache::WStringDa& name) {
  return FindByName(name.View());
}

DataCache::IAttributeDa* Entity::FindAttributeByBaseName(const DataCache::WStringDa& name) {
  return FindByBaseName(name.View());
}

Attribute& Entity::AddAttribute(std::u16string_view name, std::u16string_view baseName,
                                uint32_t dataType) {
  return attributes_.emplace_back(Attribute::Key(), *this, name, baseName, dataType);
}

Attribute* Entity::FindByName(std::u16string_view name) {
  for (Attribute& attribute : attributes_)
    if (EqualsIgnoringAsciiCase(attribute.Name(), name)) return &attribute;
  return nullptr;
}

Attribute* Entity::FindByBaseName(std::u16string_view name) {
  for (Attribute& attribute : attributes_)
    if (EqualsIgnoringAsciiCase(attribute.BaseName(), name)) return &attribute;
  return nullptr;
}

}  // namespace psm::host
