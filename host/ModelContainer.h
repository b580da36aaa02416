// The host's model container: the definition of the rsx model (one Entity
// per entity, each with its attributes and relations) and the record of the
// data models registered with AddModel. QueryInterface for ISettingsDa
// gives the container's Settings object, unless the host has withdrawn it.
// Entities and models are objects of their own: the container holds one
// reference on each, and what the plug-in keeps (with AddRef) outlives the
// container.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IHostServicesDa.h"
#include "host/ComPtr.h"
#include "host/Entity.h"
#include "host/Model.h"
#include "host/Settings.h"

namespace psm::host {

class ModelContainer final : public DataCache::IModelContainerDa {
 public:
  // A container defining the rsx model (RsxSchema.h), with no model
  // registered yet. Holds one reference for the caller; its settings hold
  // one on `services`, through which they allocate their answers.
  static ModelContainer* Create(DataCache::IHostServicesDa& services);
  // The same without any entity, for hosts that define their own.
  static ModelContainer* CreateEmpty(DataCache::IHostServicesDa& services);

  ModelContainer(const ModelContainer&) = delete;
  ModelContainer& operator=(const ModelContainer&) = delete;

  // IUnknown's identifier gives the container, ISettingsDa's its settings
  // (while offered).
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // The entity of that name (ASCII case ignored); null when there is none.
  DataCache::IEntityDa* GetEntity(const DataCache::WStringDa& name) override;
  // Registers a model; an address registered already (exactly) keeps its
  // first record.
  void AddModel(const DataCache::WStringDa& address, const DataCache::WStringDa& name) override;
  int32_t GetModelCount() override;
  // The models in order of registration; null for an index beyond them.
  DataCache::IModelDa* GetModel(uint32_t index) override;

  // Adds an entity without attributes. Throws std::invalid_argument when an
  // entity of that name (ASCII case ignored) exists.
  Entity& AddEntity(std::u16string_view name);
  Entity* FindEntity(std::u16string_view name) const;
  size_t EntityCount() const { return entities_.size(); }
  Entity& EntityAt(size_t index) const { return *entities_.at(index); }

  // AddModel for the host's own use.
  void RegisterModel(std::u16string_view address, std::u16string_view name);
  Model* FindModel(std::u16string_view address) const;

  Settings& GetSettings() const { return *settings_; }
  // Whether QueryInterface answers ISettingsDa; true from the start.
  void OfferSettings(bool offered) { settingsOffered_ = offered; }
  uint32_t References() const { return references_; }

 private:
  explicit ModelContainer(DataCache::IHostServicesDa& services)
      : settings_(ComPtr<Settings>::Adopt(Settings::Create(services))) {}
  ~ModelContainer() = default;

  std::vector<ComPtr<Entity>> entities_;
  std::vector<ComPtr<Model>> models_;
  ComPtr<Settings> settings_;
  bool settingsOffered_ = true;
  uint32_t references_ = 1;
};

}  // namespace psm::host
