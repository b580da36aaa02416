// The instance handle: how the plug-in names an instance of the data model to
// the host. The host keeps handles, passes them back and compares them.
#pragma once

#include <cstdint>

#include "DataCache/IHostServicesDa.h"
#include "DataCache/WStringDa.h"

namespace DataCache {

class IEntityDa;

class IPluginInstanceDa : public IUnknownDa {
 public:
  virtual WStringDa& GetText(WStringDa& out) = 0;        // slot 3: always empty
  virtual void* GetElement() = 0;                        // slot 4: the plug-in's own element
  virtual WStringDa& GetEntityName(WStringDa& out) = 0;  // slot 5
  virtual IEntityDa* GetEntity() = 0;                    // slot 6: borrowed
  virtual uint64_t ReservedValue() = 0;                  // slot 7: always 0
  virtual uint64_t GetTag() = 0;                         // slot 8
  virtual void SetTag(uint64_t tag) = 0;                 // slot 9
  virtual bool IsSame(IPluginInstanceDa* other) = 0;     // slot 10
};

}  // namespace DataCache
