// The instance handle given to the host for every instance that leaves the
// system. It holds one reference on the host's entity handle and points at
// the system's instance element without owning it.
#pragma once

#include <cstdint>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IPluginInstanceDa.h"

namespace rsx_1_0 {

class InstElem;

class PluginInstanceImp final : public DataCache::IPluginInstanceDa {
 public:
  // A new handle with one reference, owned by the caller. Throws eErrNoEntityHandle for a
  // null entity, eErrNoMemory when it cannot be allocated.
  static DataCache::IPluginInstanceDa* Create(DataCache::IEntityDa* entity, InstElem* element);

  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  DataCache::WStringDa& GetText(DataCache::WStringDa& out) override;
  void* GetElement() override;
  DataCache::WStringDa& GetEntityName(DataCache::WStringDa& out) override;
  DataCache::IEntityDa* GetEntity() override;
  uint64_t ReservedValue() override;
  uint64_t GetTag() override;
  void SetTag(uint64_t tag) override;
  bool IsSame(DataCache::IPluginInstanceDa* other) override;

  // The element behind a handle the host passed back (null for null).
  static InstElem* ElementOf(DataCache::IPluginInstanceDa* handle);

 private:
  PluginInstanceImp(DataCache::IEntityDa* entity, InstElem* element);
  ~PluginInstanceImp();

  DataCache::IEntityDa* entity_;
  InstElem* element_;
  uint64_t tag_ = 0;
  uint32_t references_ = 1;
};

}  // namespace rsx_1_0
