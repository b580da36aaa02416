// The driver the host receives for one measurement file: five host
// interfaces on one object with one reference count. It owns the model
// object, forwards entity requests to entity elements and instance requests
// to instance elements, and converts between the host's handles and the
// system's elements. Every operation keeps to the boundary rule (only the
// host's two failure kinds leave it).
#pragma once

#include <cstdint>
#include <memory>

#include "DataCache/IInterface.h"
#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

class GlobalObj;
class InstElem;

class ToRSXDriver final : public DataCache::plugin::IInterface,
                          public DataCache::plugin::IInfo,
                          public DataCache::plugin::IBulkChunkStreamFactory,
                          public DataCache::plugin::IBulkPreLoadEvent,
                          public DataCache::plugin::IBulkPreLoadEventFactory {
 public:
  ToRSXDriver();
  ToRSXDriver(const ToRSXDriver&) = delete;
  ToRSXDriver& operator=(const ToRSXDriver&) = delete;

  // IUnknown, shared by all five interfaces.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IInterface
  void SetParameters(const DataCache::WStringDa& text) override;
  void Open() override;
  void Reserved5() override;
  void CreateModel(DataCache::IModelContainerDa* container) override;
  void AttachModel(DataCache::IModelContainerDa* container) override;
  void Save() override;
  uint64_t Reserved9() override;
  bool QueryCapability(const uint32_t& id) override;
  uint32_t GetInstanceCount(DataCache::IEntityDa* entity, void* filter) override;
  void GetInstances(DataCache::IEntityDa* entity, void* filter, const int32_t& skip,
                    const uint32_t& max, DataCache::AttributeValueDa& out) override;
  void CreateInstance(DataCache::IEntityDa* entity, DataCache::IInstanceSourceDa* initial,
                      DataCache::IPluginInstanceDa** out) override;
  void DeleteInstance(DataCache::IPluginInstanceDa* instance) override;
  bool IsInstanceValid(DataCache::IPluginInstanceDa* instance) override;
  uint32_t GetValueCount(DataCache::IPluginInstanceDa* instance,
                         DataCache::IAttributeDa* attr) override;
  void GetValues(DataCache::IPluginInstanceDa* instance,
                 DataCache::ValueRequestDa& request) override;
  void SetValues(DataCache::IPluginInstanceDa* instance,
                 DataCache::ValueRequestDa& request) override;
  void StoreInstance(DataCache::IPluginInstanceDa* instance,
                     DataCache::IInstanceSourceDa* source) override;
  void LoadInstance(DataCache::IPluginInstanceDa* instance,
                    DataCache::IInstanceBufferDa* buffer) override;
  void ResizeValues(DataCache::IPluginInstanceDa* instance, DataCache::IAttributeDa* attr,
                    const uint32_t& count) override;
  void SetInstanceAttribute(DataCache::IPluginInstanceDa* instance,
                            const DataCache::InstanceAttributeRecordDa& record) override;
  void GetInstanceAttribute(DataCache::IPluginInstanceDa* instance,
                            DataCache::InstanceAttributeRecordDa& record) override;
  void GetInstanceAttributes(DataCache::IPluginInstanceDa* instance,
                             DataCache::InstanceAttributeListDa& out) override;
  void SetInstanceAttributes(DataCache::IPluginInstanceDa* instance,
                             DataCache::InstanceAttributeListDa& records) override;
  void DeleteInstanceAttribute(DataCache::IPluginInstanceDa* instance,
                               const DataCache::WStringDa& name) override;
  void LoadAllInstances() override;
  void Reserved28() override;
  void GetKey(DataCache::IPluginInstanceDa* instance, DataCache::WStringDa& out) override;
  void GetInstanceByKey(const DataCache::WStringDa& key,
                        DataCache::IPluginInstanceDa** out) override;

  // IInfo
  void GetFileNames(DataCache::WStringDa& name, DataCache::WStringDa& path) override;
  void GetPath(DataCache::WStringDa& out) override;
  void GetLocation(DataCache::WStringDa& out) override;

  // IBulkChunkStreamFactory
  DataCache::plugin::IBulkChunkStream* CreateChunkStream(
      DataCache::IPluginInstanceDa* group, const DataCache::AttributeValueDa& names) override;

  // IBulkPreLoadEvent
  bool NeedsPreload(const DataCache::AttributeValueDa& groups) override;
  uint64_t Reserved4() override;
  bool NeedsPreload2(const DataCache::AttributeValueDa& groups) override;
  bool NeedsPreload3(const DataCache::AttributeValueDa& groups) override;
  void Reserved7() override;

  // IBulkPreLoadEventFactory
  DataCache::plugin::IBulkPreLoadEvent* GetPreLoadEvent() override;

 private:
  ~ToRSXDriver();
  // The model object, made when there is none yet (eErrNoMemory when it
  // cannot be made).
  GlobalObj& EnsureModel();
  // The model object that exists; eErrInvalidArgument before one is made.
  GlobalObj& ExistingModel() const;
  void ApplyHostSetting(DataCache::IModelContainerDa* container);
  bool AnswersBulk() const;

  hx::dsc::WString parameters_;
  std::unique_ptr<GlobalObj> model_;
  uint32_t references_ = 1;
};

}  // namespace rsx_1_0
