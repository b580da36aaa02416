// The element behind one entity of the model: it lists, creates and
// identifies the entity's instances and owns their elements. The base class
// serves as the default entity element, which names no host entity, holds
// no instances and creates none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "hx/dsc/CompareNoCase.h"
#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

class GlobalObj;
class InstElem;
class IRootData;

class EntityElem {
 public:
  // Holds one reference on `hostEntity` (which may be null).
  EntityElem(GlobalObj* model, DataCache::IEntityDa* hostEntity);
  EntityElem(const EntityElem&) = delete;
  EntityElem& operator=(const EntityElem&) = delete;

  // The filter is the host's and is not used.
  virtual uint32_t GetInstanceCount(void* filter);
  virtual const std::vector<InstElem*>& GetInstances(void* filter);
  // Raises eErrCannotCreate: the default entity creates nothing.
  virtual InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial);
  // Raises eErrUnknownInstance: no entity deletes instances.
  virtual void DeleteInstance(InstElem* element);
  // Raises eErrUnknownInstance for an element without id.
  virtual hx::dsc::WString GetInstanceId(InstElem* element);
  // Raises eErrUnknownInstance for an id it does not hold (compared without regard to case).
  virtual InstElem* FindInstance(const hx::dsc::WString& id);
  // Raises eErrUnknownEntity for the default entity.
  virtual DataCache::IEntityDa* GetHostEntity();
  virtual void LoadInstances(void* filter);
  virtual bool Contains(InstElem* element);
  // Records or changes the element's id (16 for a null element).
  virtual void SetInstanceId(const hx::dsc::WString& id, InstElem* element);
  virtual ~EntityElem();
  // Adds an element the host created under a new temporary id.
  virtual InstElem* RegisterNewInstance(std::unique_ptr<InstElem> element);
  // Appends an element under `id` (16 for a null element).
  virtual InstElem* AddInstance(const hx::dsc::WString& id, std::unique_ptr<InstElem> element);

  GlobalObj& Model() const { return *model_; }

 protected:
  IRootData& Root() const;
  // Loads once, on the first need.
  void EnsureLoaded(void* filter);
  bool HoldsNoInstance() const { return instances_.empty(); }
  // An element of the file: added under its id, then given it, which sets
  // its adapter position.
  void AddLoaded(const hx::dsc::WString& id, std::unique_ptr<InstElem> element);
  // An element of the host: the file's instances are listed first, then the
  // element is registered and filled from `initial` (may be null).
  InstElem* AddCreated(std::unique_ptr<InstElem> element, DataCache::IInstanceSourceDa* initial);

 private:
  DataCache::IEntityDa* hostEntity_;
  GlobalObj* model_;
  std::vector<std::unique_ptr<InstElem>> owned_;
  std::vector<InstElem*> instances_;  // the same elements, in registration order
  std::map<InstElem*, hx::dsc::WString> ids_;
  std::map<hx::dsc::WString, InstElem*, hx::dsc::LessNoCase> byId_;
  bool loaded_ = false;
};

}  // namespace rsx_1_0
