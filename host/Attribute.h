// An attribute or relation of an entity of the host's model: its name, its
// base name, its data type (DT_ID for a relation) and the entity it belongs
// to. An attribute is part of its entity: AddRef and Release act on the
// entity's count, so a kept attribute keeps its entity, and with it
// GetEntity's answer, alive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DataCache/IHostObjectsDa.h"

namespace psm::host {

class Entity;

class Attribute final : public DataCache::IAttributeDa {
 public:
  // Only an entity makes attributes (Entity::AddAttribute).
  class Key {
    friend class Entity;
    Key() = default;
  };

  Attribute(Key, Entity& entity, std::u16string_view name, std::u16string_view baseName,
            uint32_t dataType);
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;

  // IUnknown's identifier only; the result is the attribute itself.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  DataCache::WStringDa& GetName(DataCache::WStringDa& out) override;
  DataCache::WStringDa& GetBaseName(DataCache::WStringDa& out) override;
  uint32_t GetDataType() override { return dataType_; }
  DataCache::IEntityDa* GetEntity() override;

  std::u16string_view Name() const { return name_; }
  std::u16string_view BaseName() const { return baseName_; }
  uint32_t DataType() const { return dataType_; }
  bool IsRelation() const { return dataType_ == DataCache::DT_ID; }
  Entity& Owner() const { return entity_; }

 private:
  Entity& entity_;
  std::u16string name_;
  std::u16string baseName_;
  uint32_t dataType_;
};

}  // namespace psm::host
