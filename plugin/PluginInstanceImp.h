// The instance handle given to the host for every instance that leaves the
// system. It holds one reference on the host's entity handle and points at
// the system's instance element without owning it.
#pragma once

#include <cstdint>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IPluginInstanceDa.h"

namespace rsx_1_0 {
class InstElem;
}

namespace DataCache::plugin {

class PluginInstanceImp final : public IPluginInstanceDa {
 public:
  // A new handle with one reference, owned by the caller. Throws 22 for a
  // null entity, 81 when it cannot be allocated.
  static IPluginInstanceDa* Create(IEntityDa* entity, rsx_1_0::InstElem* element);

  HRESULT QueryInterface(const GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  WStringDa& GetText(WStringDa& out) override;
  void* GetElement() override;
  WStringDa& GetEntityName(WStringDa& out) override;
  IEntityDa* GetEntity() override;
  uint64_t ReservedValue() override;
  uint64_t GetTag() override;
  void SetTag(uint64_t tag) override;
  bool IsSame(IPluginInstanceDa* other) override;

  // The element behind a handle the host passed back (null for null).
  static rsx_1_0::InstElem* ElementOf(IPluginInstanceDa* handle);

 private:
  PluginInstanceImp(IEntityDa* entity, rsx_1_0::InstElem* element);
  ~PluginInstanceImp();

  IEntityDa* entity_;
  rsx_1_0::InstElem* element_;
  uint64_t tag_ = 0;
  uint32_t references_ = 1;
};

}  // namespace DataCache::plugin
