#include "plugins/util/rsx_1_0_plugin/ToRSXDriver.h"

#include "DataCache/Errors.h"
#include "plugin/ToIntMsg.h"

namespace rsx_1_0 {

using namespace DataCache;
using namespace DataCache::plugin;

void ToRSXDriver::NeedsModel() {
  throw eErrInvalidArgument;
}

HRESULT ToRSXDriver::QueryInterface(const GUID& iid, void** out) {
  *out = nullptr;
  if (iid == IID_IInterface) {
    *out = static_cast<IInterface*>(this);
  } else if (iid == IID_IInfo) {
    *out = static_cast<IInfo*>(this);
  }
  // The bulk factories are offered only for formats that support bulk
  // transfer, which needs the model; the refused identifier stays null.
  if (!*out) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

uint32_t ToRSXDriver::AddRef() {
  return ++references_;
}

uint32_t ToRSXDriver::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

void ToRSXDriver::SetParameters(const WStringDa&) {
  NeedsModel();
}
void ToRSXDriver::Open() {
  NeedsModel();
}
void ToRSXDriver::Reserved5() {}
void ToRSXDriver::CreateModel(IModelContainerDa*) {
  NeedsModel();
}
void ToRSXDriver::AttachModel(IModelContainerDa*) {
  NeedsModel();
}
void ToRSXDriver::Save() {
  NeedsModel();
}
uint64_t ToRSXDriver::Reserved9() {
  return 0;
}

bool ToRSXDriver::QueryCapability(const uint32_t& id) {
  switch (id) {
    case 0:
    case 1:
    case 2:  // may write: true while there is no model
    case 3:
    case 4:
    case 6:
      return true;
    default:
      return false;
  }
}

uint32_t ToRSXDriver::GetInstanceCount(IEntityDa*, void*) {
  NeedsModel();
}
void ToRSXDriver::GetInstances(IEntityDa*, void*, const int32_t&, const uint32_t&,
                               AttributeValueDa&) {
  NeedsModel();
}
void ToRSXDriver::CreateInstance(IEntityDa*, IInstanceSourceDa*, IPluginInstanceDa**) {
  NeedsModel();
}
void ToRSXDriver::DeleteInstance(IPluginInstanceDa*) {
  NeedsModel();
}
bool ToRSXDriver::IsInstanceValid(IPluginInstanceDa*) {
  NeedsModel();
}
uint32_t ToRSXDriver::GetValueCount(IPluginInstanceDa*, IAttributeDa*) {
  NeedsModel();
}
void ToRSXDriver::GetValues(IPluginInstanceDa*, ValueRequestDa&) {
  NeedsModel();
}
void ToRSXDriver::SetValues(IPluginInstanceDa*, ValueRequestDa&) {
  NeedsModel();
}
void ToRSXDriver::StoreInstance(IPluginInstanceDa*, IInstanceSourceDa*) {
  NeedsModel();
}
void ToRSXDriver::LoadInstance(IPluginInstanceDa*, IInstanceBufferDa*) {
  NeedsModel();
}
void ToRSXDriver::ResizeValues(IPluginInstanceDa*, IAttributeDa*, const uint32_t&) {
  NeedsModel();
}
void ToRSXDriver::SetInstanceAttribute(IPluginInstanceDa*, const InstanceAttributeRecordDa&) {
  NeedsModel();
}
void ToRSXDriver::GetInstanceAttribute(IPluginInstanceDa*, InstanceAttributeRecordDa&) {
  NeedsModel();
}
void ToRSXDriver::GetInstanceAttributes(IPluginInstanceDa*, InstanceAttributeListDa&) {
  NeedsModel();
}
void ToRSXDriver::SetInstanceAttributes(IPluginInstanceDa*, InstanceAttributeListDa&) {
  NeedsModel();
}
void ToRSXDriver::DeleteInstanceAttribute(IPluginInstanceDa*, const WStringDa&) {
  NeedsModel();
}
void ToRSXDriver::LoadAllInstances() {
  NeedsModel();
}
void ToRSXDriver::Reserved28() {}
void ToRSXDriver::GetKey(IPluginInstanceDa*, WStringDa&) {
  NeedsModel();
}

void ToRSXDriver::GetInstanceByKey(const WStringDa& key, IPluginInstanceDa**) {
  if (key.Empty())
    throw MakeMessage("ToRSXDriver", 342, eErrInvalidInstance)
        << u"Unable to return instance for empty string!";
  NeedsModel();
}

void ToRSXDriver::GetFileNames(WStringDa&, WStringDa&) {
  NeedsModel();
}
void ToRSXDriver::GetPath(WStringDa&) {
  NeedsModel();
}
void ToRSXDriver::GetLocation(WStringDa&) {
  NeedsModel();
}

IBulkChunkStream* ToRSXDriver::CreateChunkStream(IPluginInstanceDa*, const AttributeValueDa&) {
  NeedsModel();
}

bool ToRSXDriver::NeedsPreload(const AttributeValueDa&) {
  NeedsModel();
}
uint64_t ToRSXDriver::Reserved4() {
  return 0;
}
bool ToRSXDriver::NeedsPreload2(const AttributeValueDa& groups) {
  return NeedsPreload(groups);
}
bool ToRSXDriver::NeedsPreload3(const AttributeValueDa& groups) {
  return NeedsPreload(groups);
}
void ToRSXDriver::Reserved7() {}

IBulkPreLoadEvent* ToRSXDriver::GetPreLoadEvent() {
  AddRef();
  return static_cast<IBulkPreLoadEvent*>(this);
}

}  // namespace rsx_1_0
