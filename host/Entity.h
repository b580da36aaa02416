// An entity of the host's model: its name and its attributes in a fixed
// order. Attributes are found by index, by name or by base name; names are
// compared without regard to ASCII case. Pointers handed out are borrowed;
// an attribute's pointer stays valid as long as the entity lives.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "DataCache/IHostObjectsDa.h"
#include "host/Attribute.h"

namespace psm::host {

class Entity final : public DataCache::IEntityDa {
 public:
  // A new entity without attributes, holding one reference for the caller.
  static Entity* Create(std::u16string_view name);

  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // IUnknown's identifier only.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  DataCache::WStringDa& GetName(DataCache::WStringDa& out) override;
  int32_t GetAttributeCount() override;
  // Null for an index at or beyond the count.
  DataCache::IAttributeDa* GetAttribute(uint32_t index) override;
  // The first attribute of that name or base name; null when there is none.
  DataCache::IAttributeDa* FindAttribute(const DataCache::WStringDa& name) override;
  DataCache::IAttributeDa* FindAttributeByBaseName(const DataCache::WStringDa& name) override;

  // Appends an attribute; names need not be unique (the first one is found).
  Attribute& AddAttribute(std::u16string_view name, std::u16string_view baseName,
                          uint32_t dataType);
  Attribute& AddAttribute(std::u16string_view name, uint32_t dataType) {
    return AddAttribute(name, name, dataType);
  }

  std::u16string_view Name() const { return name_; }
  size_t AttributeCount() const { return attributes_.size(); }
  Attribute& AttributeAt(size_t index) { return attributes_.at(index); }
  Attribute* FindByName(std::u16string_view name);
  Attribute* FindByBaseName(std::u16string_view name);
  uint32_t References() const { return references_; }

 private:
  explicit Entity(std::u16string_view name) : name_(name) {}
  ~Entity() = default;

  std::u16string name_;
  // A deque keeps every attribute at its address while more are appended.
  std::deque<Attribute> attributes_;
  uint32_t references_ = 1;
};

}  // namespace psm::host
