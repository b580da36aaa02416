// The driver interfaces the plug-in implements: IInterface (one measurement
// file), IInfo, and the bulk interfaces. No virtual destructors: slot N is
// vtable entry N.
#pragma once

#include <cstdint>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IHostServicesDa.h"
#include "DataCache/IPluginInstanceDa.h"
#include "DataCache/Values.h"
#include "DataCache/WStringDa.h"

namespace DataCache::plugin {

// Calls cross the library boundary by vtable position: IUnknownDa takes slots 0 to 2, so
// SetParameters lands in 3 and GetInstanceByKey in 30. Inserting, removing or moving a method
// shifts the ones after it for a host that is already built. Parameter types belong to the same
// contract, including the integers passed by const reference. Lifetime goes through AddRef and
// Release, not through delete on this type.
class IInterface : public IUnknownDa {
 public:
  virtual void SetParameters(const WStringDa& text) = 0;                   // 3
  virtual void Open() = 0;                                                 // 4
  // Pure virtual, so an implementing class must define it although it is a placeholder; dropping
  // it would move CreateModel from slot 6 to 5.
  virtual void Reserved5() = 0;                                            // 5
  virtual void CreateModel(IModelContainerDa* container) = 0;              // 6
  virtual void AttachModel(IModelContainerDa* container) = 0;              // 7
  virtual void Save() = 0;                                                 // 8
  virtual uint64_t Reserved9() = 0;                                        // 9
  virtual bool QueryCapability(const uint32_t& id) = 0;                    // 10
  virtual uint32_t GetInstanceCount(IEntityDa* entity, void* filter) = 0;  // 11
  virtual void GetInstances(IEntityDa* entity, void* filter, const int32_t& skip,
                            const uint32_t& max, AttributeValueDa& out) = 0;  // 12
  // With a void result, the new handle comes back through `out` and a refusal has to arrive as an
  // exception, such as eErrCannotCreate for an entity kind that cannot create instances.
  virtual void CreateInstance(IEntityDa* entity, IInstanceSourceDa* initial,
                              IPluginInstanceDa** out) = 0;                                // 13
  // The error list assigns eErrUnknownInstance to any request to delete an instance, so a host
  // should be ready for that code here.
  virtual void DeleteInstance(IPluginInstanceDa* instance) = 0;                            // 14
  virtual bool IsInstanceValid(IPluginInstanceDa* instance) = 0;                           // 15
  virtual uint32_t GetValueCount(IPluginInstanceDa* instance, IAttributeDa* attr) = 0;     // 16
  // The request selects values by attribute, first and count, and its value member can carry them
  // back. Since `first` counts from 1, first 3 with count 2 means the zero-based elements 2 and 3.
  virtual void GetValues(IPluginInstanceDa* instance, ValueRequestDa& request) = 0;        // 17
  virtual void SetValues(IPluginInstanceDa* instance, ValueRequestDa& request) = 0;        // 18
  virtual void StoreInstance(IPluginInstanceDa* instance, IInstanceSourceDa* source) = 0;  // 19
  virtual void LoadInstance(IPluginInstanceDa* instance, IInstanceBufferDa* buffer) = 0;   // 20
  virtual void ResizeValues(IPluginInstanceDa* instance, IAttributeDa* attr,
                            const uint32_t& count) = 0;  // 21
  virtual void SetInstanceAttribute(IPluginInstanceDa* instance,
                                    const InstanceAttributeRecordDa& record) = 0;  // 22
  virtual void GetInstanceAttribute(IPluginInstanceDa* instance,
                                    InstanceAttributeRecordDa& record) = 0;  // 23
  virtual void GetInstanceAttributes(IPluginInstanceDa* instance,
                                     InstanceAttributeListDa& out) = 0;  // 24
  virtual void SetInstanceAttributes(IPluginInstanceDa* instance,
                                     InstanceAttributeListDa& records) = 0;  // 25
  virtual void DeleteInstanceAttribute(IPluginInstanceDa* instance,
                                       const WStringDa& name) = 0;                   // 26
  virtual void LoadAllInstances() = 0;                                               // 27
  virtual void Reserved28() = 0;                                                     // 28
  // The text written here is the key that GetInstanceByKey takes; the error list gives
  // eErrInvalidInstance for an unknown key.
  virtual void GetKey(IPluginInstanceDa* instance, WStringDa& out) = 0;              // 29
  virtual void GetInstanceByKey(const WStringDa& key, IPluginInstanceDa** out) = 0;  // 30
};

class IInfo : public IUnknownDa {
 public:
  virtual void GetFileNames(WStringDa& name, WStringDa& path) = 0;  // 3
  virtual void GetPath(WStringDa& out) = 0;                         // 4
  virtual void GetLocation(WStringDa& out) = 0;                     // 5
};

class IBulkChunkStream : public IUnknownDa {
 public:
  // The arguments and result are the host's and the format's matter; the
  // plug-in passes them on.
  virtual int64_t ReadChunk(uint64_t a, uint64_t b, uint32_t n, uint64_t d, uint64_t e) = 0;  // 3
};

class IBulkChunkStreamFactory : public IUnknownDa {
 public:
  virtual IBulkChunkStream* CreateChunkStream(IPluginInstanceDa* group,
                                              const AttributeValueDa& channelNames) = 0;  // 3
};

// Slots 3, 5 and 6 have the same signature, so exchanging two of them would still compile and link
// while the host silently reached the wrong test.
class IBulkPreLoadEvent : public IUnknownDa {
 public:
  virtual bool NeedsPreload(const AttributeValueDa& groups) = 0;   // 3
  virtual uint64_t Reserved4() = 0;                                // 4
  virtual bool NeedsPreload2(const AttributeValueDa& groups) = 0;  // 5
  virtual bool NeedsPreload3(const AttributeValueDa& groups) = 0;  // 6
  virtual void Reserved7() = 0;                                    // 7
};

class IBulkPreLoadEventFactory : public IUnknownDa {
 public:
  virtual IBulkPreLoadEvent* GetPreLoadEvent() = 0;  // 3
};

}  // namespace DataCache::plugin
