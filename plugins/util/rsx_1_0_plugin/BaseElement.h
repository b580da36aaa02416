// The model-level operations that the driver forwards to its model object.
#pragma once

#include "DataCache/Errors.h"
#include "DataCache/IHostObjectsDa.h"
#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

class GlobalObj;

class BaseElement {
 public:
  BaseElement() = default;
  BaseElement(const BaseElement&) = delete;
  BaseElement& operator=(const BaseElement&) = delete;
  virtual ~BaseElement() = default;

  virtual void Open() {}
  virtual void SetParameters(const hx::dsc::WString& /*text*/) {}
  virtual void Save() {}
  virtual GlobalObj* GetGlobal() { return nullptr; }
  virtual void CreateModel(DataCache::IModelContainerDa* /*container*/) {}
  virtual void AttachModel(DataCache::IModelContainerDa* /*container*/) {
    throw DataCache::eErrNotSupported;
  }
  virtual void GetFileName(hx::dsc::WString& /*out*/) {}
  virtual void GetFilePath(hx::dsc::WString& /*out*/) {}
  virtual void GetLocation(hx::dsc::WString& out) { out.clear(); }
};

}  // namespace rsx_1_0
