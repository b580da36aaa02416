// The host objects that the plug-in calls: model container, model, entity,
// attribute, instance source and buffer, settings. Only the named slots are
// called by the plug-in; the others are declared so that later slots keep
// their numbers, with empty bodies a host may leave as they are.
// Interface pointers returned by these operations are borrowed.
#pragma once

#include <cstdint>

#include "DataCache/IHostServicesDa.h"
#include "DataCache/Values.h"
#include "DataCache/WStringDa.h"

namespace DataCache {

class IAttributeDa;
class IEntityDa;
class IModelDa;

#define PSM_RESERVED_SLOT(n) \
  virtual void Slot##n() {}

class IModelContainerDa : public IUnknownDa {  // slot 0 is asked for ISettingsDa
 public:
  PSM_RESERVED_SLOT(3)
  PSM_RESERVED_SLOT(4)
  virtual IEntityDa* GetEntity(const WStringDa& name) = 0;  // slot 5
  PSM_RESERVED_SLOT(6)
  PSM_RESERVED_SLOT(7)
  PSM_RESERVED_SLOT(8)
  PSM_RESERVED_SLOT(9)
  PSM_RESERVED_SLOT(10)
  PSM_RESERVED_SLOT(11)
  PSM_RESERVED_SLOT(12)
  PSM_RESERVED_SLOT(13)
  PSM_RESERVED_SLOT(14)
  virtual void AddModel(const WStringDa& address, const WStringDa& name) = 0;  // slot 15
  PSM_RESERVED_SLOT(16)
  PSM_RESERVED_SLOT(17)
  PSM_RESERVED_SLOT(18)
  PSM_RESERVED_SLOT(19)
  PSM_RESERVED_SLOT(20)
  PSM_RESERVED_SLOT(21)
  PSM_RESERVED_SLOT(22)
  PSM_RESERVED_SLOT(23)
  virtual int32_t GetModelCount() = 0;             // slot 24
  virtual IModelDa* GetModel(uint32_t index) = 0;  // slot 25
};

class IModelDa : public IUnknownDa {
 public:
  PSM_RESERVED_SLOT(3)
  PSM_RESERVED_SLOT(4)
  PSM_RESERVED_SLOT(5)
  PSM_RESERVED_SLOT(6)
  PSM_RESERVED_SLOT(7)
  PSM_RESERVED_SLOT(8)
  PSM_RESERVED_SLOT(9)
  PSM_RESERVED_SLOT(10)
  PSM_RESERVED_SLOT(11)
  PSM_RESERVED_SLOT(12)
  PSM_RESERVED_SLOT(13)
  PSM_RESERVED_SLOT(14)
  PSM_RESERVED_SLOT(15)
  PSM_RESERVED_SLOT(16)
  PSM_RESERVED_SLOT(17)
  PSM_RESERVED_SLOT(18)
  PSM_RESERVED_SLOT(19)
  PSM_RESERVED_SLOT(20)
  PSM_RESERVED_SLOT(21)
  PSM_RESERVED_SLOT(22)
  PSM_RESERVED_SLOT(23)
  PSM_RESERVED_SLOT(24)
  PSM_RESERVED_SLOT(25)
  PSM_RESERVED_SLOT(26)
  virtual WStringDa& GetAddress(WStringDa& out) = 0;  // slot 27
};

class IEntityDa : public IUnknownDa {
 public:
  virtual WStringDa& GetName(WStringDa& out) = 0;                            // slot 3
  virtual int32_t GetAttributeCount() = 0;                                   // slot 4
  virtual IAttributeDa* GetAttribute(uint32_t index) = 0;                    // slot 5
  virtual IAttributeDa* FindAttribute(const WStringDa& name) = 0;            // slot 6
  virtual IAttributeDa* FindAttributeByBaseName(const WStringDa& name) = 0;  // slot 7
};

class IAttributeDa : public IUnknownDa {
 public:
  virtual WStringDa& GetName(WStringDa& out) = 0;      // slot 3
  virtual WStringDa& GetBaseName(WStringDa& out) = 0;  // slot 4
  virtual uint32_t GetDataType() = 0;                  // slot 5: DT_ID marks a relation
  PSM_RESERVED_SLOT(6)
  PSM_RESERVED_SLOT(7)
  PSM_RESERVED_SLOT(8)
  PSM_RESERVED_SLOT(9)
  PSM_RESERVED_SLOT(10)
  PSM_RESERVED_SLOT(11)
  PSM_RESERVED_SLOT(12)
  PSM_RESERVED_SLOT(13)
  PSM_RESERVED_SLOT(14)
  virtual IEntityDa* GetEntity() = 0;  // slot 15: the entity the attribute belongs to
};

class IInstanceSourceDa : public IUnknownDa {
 public:
  PSM_RESERVED_SLOT(3)
  // Fills a request (arrays from the host services object); the value then
  // belongs to the plug-in. Non-zero while it delivered a request.
  virtual int32_t NextValue(ValueRequestDa& out) = 0;  // slot 4
  PSM_RESERVED_SLOT(5)
  PSM_RESERVED_SLOT(6)
  PSM_RESERVED_SLOT(7)
  PSM_RESERVED_SLOT(8)
  PSM_RESERVED_SLOT(9)
  PSM_RESERVED_SLOT(10)
  PSM_RESERVED_SLOT(11)
  PSM_RESERVED_SLOT(12)
  PSM_RESERVED_SLOT(13)
  PSM_RESERVED_SLOT(14)
  PSM_RESERVED_SLOT(15)
  PSM_RESERVED_SLOT(16)
  // Appends records to an empty list; list and records then belong to the plug-in.
  virtual void GetInstanceAttributes(InstanceAttributeListDa& out) = 0;  // slot 17
};

class IInstanceBufferDa : public IUnknownDa {
 public:
  PSM_RESERVED_SLOT(3)
  virtual void AddInstanceAttribute(const WStringDa& name, const AttributeValueDa& value) = 0;  // 4
  virtual void ClearInstanceAttributes() = 0;                // slot 5
  virtual void GetRequests(ValueRequestListDa& out) = 0;     // slot 6
  virtual void SetResults(ValueRequestListDa& results) = 0;  // slot 7
};

class ISettingsDa : public IUnknownDa {
 public:
  virtual void GetSetting(const uint32_t& id, AttributeValueDa& out) = 0;  // slot 3
};

#undef PSM_RESERVED_SLOT

}  // namespace DataCache
