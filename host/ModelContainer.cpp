/*
 * Builds a list of entities from the static schema table and keeps a second list of the models
 * registered at run time. The interface calls unwrap their strings and then use the same
 * FindEntity and RegisterModel as the host. GetEntity, GetModel and the Find methods add no
 * reference to what they return, so a caller that keeps such a pointer beyond the container's life
 * must call AddRef itself.
 */
#include "host/ModelContainer.h"

#include <limits>
#include <memory>
#include <stdexcept>

#include "host/AsciiCase.h"
#include "host/RsxSchema.h"

namespace psm::host {
namespace {

// Releases the caller's reference if building the container fails.
struct ReleaseContainer {
  void operator()(ModelContainer* container) const { container->Release(); }
};

}  // namespace

ModelContainer* ModelContainer::CreateEmpty(DataCache::IHostServicesDa& services) {
  return new ModelContainer(services);
}

ModelContainer* ModelContainer::Create(DataCache::IHostServicesDa& services) {
  // AddEntity throws on a duplicate name; the guard then takes the count from 1 to 0, which
  // deletes the half-built container with the entities added so far.
  std::unique_ptr<ModelContainer, ReleaseContainer> container(CreateEmpty(services));
  for (const EntityDefinition& definition : RsxEntities()) {
    Entity& entity = container->AddEntity(definition.name);
    for (const AttributeDefinition& attribute : definition.attributes)
      entity.AddAttribute(attribute.name, attribute.type);
  }
  // This is the unique_ptr's release, not Release: the count stays at 1 and that reference becomes
  // the caller's.
  return container.release();
}

DataCache::HRESULT ModelContainer::QueryInterface(const DataCache::GUID& iid, void** out) {
  if (!out) return DataCache::E_NOINTERFACE;
  if (iid == DataCache::IID_IUnknown) {
    *out = static_cast<DataCache::IUnknownDa*>(this);
    AddRef();
    return DataCache::S_OK;
  }
  // The settings object has its own count, so the reference is added there and not to the
  // container. Once withdrawn, the request falls through to the null answer below.
  if (iid == DataCache::IID_ISettingsDa && settingsOffered_) {
    *out = static_cast<DataCache::ISettingsDa*>(settings_.get());
    settings_->AddRef();
    return DataCache::S_OK;
  }
  *out = nullptr;
  return DataCache::E_NOINTERFACE;
}

uint32_t ModelContainer::AddRef() {
  return ++references_;
}

uint32_t ModelContainer::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

DataCache::IEntityDa* ModelContainer::GetEntity(const DataCache::WStringDa& name) {
  return FindEntity(name.View());
}

void ModelContainer::AddModel(const DataCache::WStringDa& address,
                              const DataCache::WStringDa& name) {
  RegisterModel(address.View(), name.View());
}

int32_t ModelContainer::GetModelCount() {
  constexpr size_t kMax = std::numeric_limits<int32_t>::max();
  // A size beyond 2147483647 is capped there, as the cast could otherwise give a negative count.
  return static_cast<int32_t>(models_.size() < kMax ? models_.size() : kMax);
}

DataCache::IModelDa* ModelContainer::GetModel(uint32_t index) {
  return index < models_.size() ? models_[index].get() : nullptr;
}

Entity& ModelContainer::AddEntity(std::u16string_view name) {
  if (FindEntity(name)) throw std::invalid_argument("entity defined twice");
  entities_.push_back(ComPtr<Entity>::Adopt(Entity::Create(name)));
  return *entities_.back();
}

Entity* ModelContainer::FindEntity(std::u16string_view name) const {
  for (const ComPtr<Entity>& entity : entities_)
    if (EqualsIgnoringAsciiCase(entity->Name(), name)) return entity.get();
  return nullptr;
}

void ModelContainer::RegisterModel(std::u16string_view address, std::u16string_view name) {
  if (FindModel(address)) return;
  models_.push_back(ComPtr<Model>::Adopt(Model::Create(address, name)));
}

Model* ModelContainer::FindModel(std::u16string_view address) const {
  // Addresses are compared exactly, unlike entity names: "A" and "a" are two models but would be
  // one entity.
  for (const ComPtr<Model>& model : models_)
    if (model->Address() == address) return model.get();
  return nullptr;
}

}  // namespace psm::host
