// The model object of one driver: it owns the root adapter of the file, one
// entity element per entity of the rsx model, the value cache store, and
// mints and resolves the keys by which the host names instances.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IPluginInstanceDa.h"
#include "format/CreateRootData.h"
#include "format/IRootData.h"
#include "hx/dsc/CompareNoCase.h"
#include "hx/dsc/Ref.h"
#include "hx/dsc/StringBase.h"
#include "plugins/util/rsx_1_0_plugin/BaseElement.h"
#include "plugins/util/rsx_1_0_plugin/EntityElem.h"
#include "plugins/util/rsx_1_0_plugin/ExternalCache.h"

namespace rsx_1_0 {

class InstElem;

class GlobalObj final : public BaseElement {
 public:
  // Over the root adapter of this program's format (CreateRootData); 81
  // when it cannot be made.
  GlobalObj();
  // Over the given root adapter, which the object owns from now on; 81 for
  // none.
  explicit GlobalObj(RootDataPtr root);
  // The entity and instance elements go first (their caches point into the
  // value cache store), then the store with its file, then the root adapter.
  ~GlobalObj() override;

  // Opens the file; a writable root that asks for a cache beside its file
  // gets the store name "<path>~".
  void Open() override;
  // Hands the text to the root adapter; model-only when the text asks for a
  // new file.
  void SetParameters(const hx::dsc::WString& text) override;
  // Commits every instance the host wrote, then writes the file.
  void Save() override;
  GlobalObj* GetGlobal() override { return this; }
  // Registers the model with the host and builds the entities.
  void CreateModel(DataCache::IModelContainerDa* container) override;
  // Builds the entities against the host's registered model (42 when the
  // container has none with the model address); model-only from then on.
  void AttachModel(DataCache::IModelContainerDa* container) override;
  void GetFileName(hx::dsc::WString& out) override;
  void GetFilePath(hx::dsc::WString& out) override;
  void GetLocation(hx::dsc::WString& out) override;

  // The element registered under the name (compared without regard to
  // case), else the default element.
  EntityElem& FindEntity(const hx::dsc::WString& name);
  // 31 for a null element; 42 for a name registered before (the element is
  // deleted).
  void RegisterEntity(const hx::dsc::WString& name, std::unique_ptr<EntityElem> element);
  // The registered elements in registry order.
  std::vector<EntityElem*> Entities() const;

  // "#1", "#2", ... recorded for the instance.
  hx::dsc::WString NewTemporaryId(InstElem* instance);
  // "<entity>id</entity>".
  hx::dsc::WString MakeKey(InstElem* instance);
  // 16 for a key without element or an unknown temporary id; 34 for an id
  // the entity does not hold.
  InstElem* FindByKey(const hx::dsc::WString& key);

  IRootData& RootData() const { return *root_; }
  ExternalCache& ValueCacheStore() { return store_; }
  bool IsModelOnly() const { return modelOnly_; }
  // Keeps a reference the caller made until the model object goes.
  void KeepHandle(DataCache::IPluginInstanceDa* handle);

 private:
  void BuildEntities(DataCache::IModelContainerDa& container);

  RootDataPtr root_;
  ExternalCache store_;
  std::map<hx::dsc::WString, std::unique_ptr<EntityElem>, hx::dsc::LessNoCase> entities_;
  uint32_t temporaryCounter_ = 0;
  std::map<hx::dsc::WString, InstElem*, hx::dsc::LessNoCase> temporaries_;
  std::vector<hx::dsc::Ref<DataCache::IPluginInstanceDa>> keptHandles_;
  bool modelOnly_ = false;
};

}  // namespace rsx_1_0
