/*
 * Receives the host's calls and passes them to the model, its entities or the element behind an
 * instance handle. SetParameters or Open creates the model; operations that need one raise
 * eErrInvalidArgument before that. Work that can throw runs inside AtBoundary, including the
 * checks on handles and arguments. Handles given out are made by InstElem::NewHandle, while the
 * elements stay with the model. The bulk calls go past the entities to the format's root and group
 * data, using the group element just for its index.
 */
#include "plugins/util/rsx_1_0_plugin/ToRSXDriver.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "DataCache/Errors.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "hx/dsc/CompareNoCase.h"
#include "plugin/AttributeValue.h"
#include "plugin/Boundary.h"
#include "plugin/HostMessages.h"
#include "plugin/HostServices.h"
#include "plugin/RecordList.h"
#include "plugin/Records.h"
#include "plugins/util/rsx_1_0_plugin/EntityElem.h"
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"
#include "plugins/util/rsx_1_0_plugin/I_rsx_channelgroup.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"
#include "plugins/util/rsx_1_0_plugin/PluginInstanceImp.h"
#include "plugins/util/rsx_1_0_plugin/ToBulkChunkStream.h"

namespace rsx_1_0 {

using namespace DataCache;
using namespace DataCache::plugin;

namespace {

constexpr uint32_t kSettingNumericOption = 6;

hx::dsc::WString NameOf(IEntityDa* entity) {
  if (!entity) throw eErrUnknownEntity;
  WStringDa name;
  entity->GetName(name);
  return hx::dsc::WString(name.View());
}

// Turns the null result for a null or empty handle into eErrInvalidInstance, so callers can use
// the reference without a check.
InstElem& ElementOf(IPluginInstanceDa* instance) {
  InstElem* element = PluginInstanceImp::ElementOf(instance);
  if (!element) throw eErrInvalidInstance;
  return *element;
}

void Assign(WStringDa& out, const hx::dsc::WString& text) {
  out.Assign(text.View());
}

// The channel group element behind a handle (plain or with a cache); 21 for
// anything else.
I_rsx_channelgroup& GroupElementOf(IPluginInstanceDa* handle) {
  if (!handle) throw eErrBadRequest;
  // The cast has to be dynamic: the handle may belong to an instance of any kind, and the cached
  // element is a class derived from I_rsx_channelgroup.
  auto* group = dynamic_cast<I_rsx_channelgroup*>(PluginInstanceImp::ElementOf(handle));
  if (!group) throw eErrBadRequest;
  return *group;
}

}  // namespace

ToRSXDriver::ToRSXDriver() = default;
ToRSXDriver::~ToRSXDriver() = default;

// Creates the model on first use and returns the same one afterwards. SetParameters and Open both
// go through here, so either may come first.
GlobalObj& ToRSXDriver::EnsureModel() {
  if (!model_) {
    try {
      model_ = std::make_unique<GlobalObj>();
    } catch (const std::bad_alloc&) {
      throw eErrNoMemory;
    }
  }
  return *model_;
}

// Used where an absent model is a calling error; unlike EnsureModel it does not create one.
GlobalObj& ToRSXDriver::ExistingModel() const {
  if (!model_) throw eErrInvalidArgument;
  return *model_;
}

// The answer can change during the driver's life, since it is false until the model exists and
// then depends on the root data. QueryInterface therefore asks again each time.
bool ToRSXDriver::AnswersBulk() const {
  return model_ && model_->RootData().SupportsBulkTransfer();
}

// ---------------------------------------------------------------------------
// IUnknown

HRESULT ToRSXDriver::QueryInterface(const GUID& iid, void** out) {
  return AtBoundary([&]() -> HRESULT {
    *out = nullptr;
    // Each cast selects the base class that belongs to the identifier, because the bases of one
    // object can lie at different addresses. The bulk factories are offered just while the root
    // data supports bulk transfer.
    if (iid == IID_IInterface) {
      *out = static_cast<IInterface*>(this);
    } else if (iid == IID_IInfo) {
      *out = static_cast<IInfo*>(this);
    } else if (iid == IID_IBulkChunkStreamFactory && AnswersBulk()) {
      *out = static_cast<IBulkChunkStreamFactory*>(this);
    } else if (iid == IID_IBulkPreLoadEventFactory && AnswersBulk()) {
      *out = static_cast<IBulkPreLoadEventFactory*>(this);
    }
    // The refused identifier, IUnknown's and all others stay null.
    if (!*out) return E_NOINTERFACE;
    // The caller receives its own reference, to be returned through Release.
    AddRef();
    return S_OK;
  });
}

uint32_t ToRSXDriver::AddRef() {
  return ++references_;
}

uint32_t ToRSXDriver::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

// ---------------------------------------------------------------------------
// IInterface

void ToRSXDriver::SetParameters(const WStringDa& text) {
  AtBoundary([&] {
    GlobalObj& model = EnsureModel();
    parameters_ = hx::dsc::WString(text.View());
    // The model gets a copy of its own, so parameters_ keeps the full text.
    model.SetParameters(hx::dsc::WString(parameters_));
  });
}

void ToRSXDriver::Open() {
  AtBoundary([&] {
    GlobalObj& model = EnsureModel();
    model.Open();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is set as the starting value after opening. ApplyHostSetting replaces it later if the
    // host supplies a number, so opening again after that also returns the option to NaN.
    model.RootData().SetNumericOption(nan);
  });
}

void ToRSXDriver::Reserved5() {}

void ToRSXDriver::ApplyHostSetting(IModelContainerDa* container) {
  if (!container) return;
  void* raw = nullptr;
  // A container without the settings interface is accepted, and the numeric option keeps its
  // value.
  if (container->QueryInterface(IID_ISettingsDa, &raw) != S_OK || !raw) return;
  auto* settings = static_cast<ISettingsDa*>(raw);
  AttributeValue value;
  try {
    settings->GetSetting(kSettingNumericOption, value);
    // Anything other than exactly one double is ignored without an error, so an absent or
    // differently typed setting does not stop the model from being built.
    if (value.GetType() == DT_DOUBLE && value.GetCount() == 1) {
      const double number = value.AsDouble(0);
      ExistingModel().RootData().SetNumericOption(number);
    }
  } catch (...) {
    // The settings reference obtained above must be returned on the failure path as well, before
    // the exception goes on to the caller's AtBoundary.
    settings->Release();
    throw;
  }
  settings->Release();
}

void ToRSXDriver::CreateModel(IModelContainerDa* container) {
  AtBoundary([&] {
    // The setting comes first so that the root data already has the numeric option when the model
    // is built. AttachModel keeps the same order.
    ApplyHostSetting(container);
    ExistingModel().CreateModel(container);
  });
}

void ToRSXDriver::AttachModel(IModelContainerDa* container) {
  AtBoundary([&] {
    ApplyHostSetting(container);
    ExistingModel().AttachModel(container);
  });
}

void ToRSXDriver::Save() {
  AtBoundary([&] { ExistingModel().Save(); });
}

uint64_t ToRSXDriver::Reserved9() {
  return 0;
}

bool ToRSXDriver::QueryCapability(const uint32_t& id) {
  return AtBoundary([&] {
    switch (id) {
      case 0:
      case 1:
      case 3:
      case 4:
      case 6:
        return true;
      case 2:  // may write
        // Before a model exists nothing is known to be read-only, so the answer is yes; afterwards
        // it follows the root data.
        return !model_ || !model_->RootData().IsReadOnly();
      default:
        return false;
    }
  });
}

uint32_t ToRSXDriver::GetInstanceCount(IEntityDa* entity, void* filter) {
  return AtBoundary(
      [&] { return ExistingModel().FindEntity(NameOf(entity)).GetInstanceCount(filter); });
}

void ToRSXDriver::GetInstances(IEntityDa* entity, void* filter, const int32_t& skip,
                               const uint32_t& max, AttributeValueDa& out) {
  AtBoundary([&] {
    GlobalObj& model = ExistingModel();
    // The whole matching list is fetched for each call and the requested window is cut from it
    // afterwards, so skip counts positions in the filtered list.
    const std::vector<InstElem*> instances = model.FindEntity(NameOf(entity)).GetInstances(filter);
    const auto n = static_cast<int64_t>(instances.size());
    // A skip equal to the number of instances is allowed and yields an empty window, which lets a
    // host page through until nothing is left. With 10 instances, skip 10 passes and skip 11
    // raises the message.
    if (skip < 0 || skip > n) {
      throw MakeHostMessage(HostMessage::kDriverSkipPastEnd, skip, static_cast<int32_t>(n));
    }
    // max is unsigned: 0xFFFFFFFF asks for all.
    const int64_t m = std::min<int64_t>(max, n - skip);
    // With 10 instances, skip 4 and max 0xFFFFFFFF, m is 6. When m is 0 the function returns
    // before reserving, and out keeps what it held.
    if (m == 0) return;
    AttributeValue& result = AsValue(out);
    auto* handles = static_cast<IUnknownDa**>(result.Reserve(DT_ID, static_cast<int32_t>(m)));
    if (!handles) throw eErrNoMemory;
    // Counts the handles that really exist. It rises after NewHandle has returned, so a failure at
    // the third handle leaves it at 2.
    int32_t made = 0;
    try {
      for (; made < m; ++made) handles[made] = InstElem::NewHandle(instances[skip + made]);
    } catch (...) {
      // Slots from made onward were never filled and must not be released. The finished handles go
      // first, then the reservation is dropped without becoming a value.
      for (int32_t i = 0; i < made; ++i) handles[i]->Release();
      result.AbortReserved();
      throw;
    }
    result.CommitReserved(made);
  });
}

void ToRSXDriver::CreateInstance(IEntityDa* entity, IInstanceSourceDa* initial,
                                 IPluginInstanceDa** out) {
  AtBoundary([&] {
    // The element stays with the model; the host gets a handle that points at it.
    InstElem* element = ExistingModel().FindEntity(NameOf(entity)).CreateInstance(initial);
    *out = InstElem::NewHandle(element);
  });
}

void ToRSXDriver::DeleteInstance(IPluginInstanceDa* instance) {
  AtBoundary([&] {
    GlobalObj& model = ExistingModel();
    if (!instance) throw eErrUnknownInstance;
    // The host passes no entity here, so the entity that must delete the element is found by the
    // name the handle reports.
    WStringDa name;
    instance->GetEntityName(name);
    model.FindEntity(hx::dsc::WString(name.View())).DeleteInstance(&ElementOf(instance));
  });
}

bool ToRSXDriver::IsInstanceValid(IPluginInstanceDa* instance) {
  // A null handle raises eErrInvalidInstance instead of answering false; false is the answer of an
  // element that exists but is no longer alive.
  return AtBoundary([&] { return ElementOf(instance).IsAlive(); });
}

uint32_t ToRSXDriver::GetValueCount(IPluginInstanceDa* instance, IAttributeDa* attr) {
  return AtBoundary([&] { return ElementOf(instance).GetValueCount(attr); });
}

void ToRSXDriver::GetValues(IPluginInstanceDa* instance, ValueRequestDa& request) {
  AtBoundary([&] { ElementOf(instance).GetValues(AsRequest(request)); });
}

void ToRSXDriver::SetValues(IPluginInstanceDa* instance, ValueRequestDa& request) {
  AtBoundary([&] { ElementOf(instance).SetValues(AsRequest(request)); });
}

void ToRSXDriver::StoreInstance(IPluginInstanceDa* instance, IInstanceSourceDa* source) {
  AtBoundary([&] { ElementOf(instance).Store(source); });
}

void ToRSXDriver::LoadInstance(IPluginInstanceDa* instance, IInstanceBufferDa* buffer) {
  AtBoundary([&] {
    InstElem& element = ElementOf(instance);
    if (!buffer) throw eErrInvalidArgument;
    // The host copies what it wants from the results; the handles delivered
    // for relations are ours to give back, whether or not a read or the
    // hand-over fails part-way.
    struct Results {
      ValueRequestList list;
      ~Results() {
        for (ValueRequest& request : list) ReleaseHandles(request.Value());
      }
    } results;
    buffer->GetRequests(results.list);
    // The element fills each request in place. A failing read leaves before SetResults, so the
    // buffer is not given a partly filled list.
    for (ValueRequest& request : results.list) element.GetValues(request);
    buffer->SetResults(results.list);

    InstanceAttributeList attributes;
    // The attributes are read completely before the buffer's old ones are cleared, so a failure
    // while reading leaves those in place.
    element.GetInstanceAttributes(attributes);
    buffer->ClearInstanceAttributes();
    for (InstanceAttributeRecord& record : attributes)
      buffer->AddInstanceAttribute(record.name, record.value);
  });
}

void ToRSXDriver::ResizeValues(IPluginInstanceDa* instance, IAttributeDa* attr,
                               const uint32_t& count) {
  AtBoundary([&] { ElementOf(instance).ResizeValues(attr, count); });
}

void ToRSXDriver::SetInstanceAttribute(IPluginInstanceDa* instance,
                                       const InstanceAttributeRecordDa& record) {
  AtBoundary([&] { ElementOf(instance).SetInstanceAttribute(AsRecord(record)); });
}

void ToRSXDriver::GetInstanceAttribute(IPluginInstanceDa* instance,
                                       InstanceAttributeRecordDa& record) {
  AtBoundary([&] {
    InstElem& element = ElementOf(instance);
    InstanceAttributeList all;
    // The full list is fetched and searched, since the element offers no lookup by name to this
    // class.
    element.GetInstanceAttributes(all);
    InstanceAttributeRecord& wanted = AsRecord(record);
    for (InstanceAttributeRecord& candidate : all) {
      // Case is ignored and the first match wins. The name in the caller's record keeps its own
      // spelling; the value and the two reserved fields are copied.
      if (hx::dsc::CompareNoCase(candidate.Name(), wanted.Name()) == 0) {
        wanted.Value() = candidate.Value();
        wanted.reserved1 = candidate.reserved1;
        wanted.reserved2 = candidate.reserved2;
        return;
      }
    }
    throw MakeHostMessage(HostMessage::kDriverNoSuchAttribute, wanted.Name());
  });
}

void ToRSXDriver::GetInstanceAttributes(IPluginInstanceDa* instance, InstanceAttributeListDa& out) {
  AtBoundary([&] { ElementOf(instance).GetInstanceAttributes(AsList(out)); });
}

void ToRSXDriver::SetInstanceAttributes(IPluginInstanceDa* instance,
                                        InstanceAttributeListDa& records) {
  AtBoundary([&] { ElementOf(instance).SetInstanceAttributes(AsList(records)); });
}

void ToRSXDriver::DeleteInstanceAttribute(IPluginInstanceDa* instance, const WStringDa& name) {
  AtBoundary([&] { ElementOf(instance).DeleteInstanceAttribute(hx::dsc::WString(name.View())); });
}

void ToRSXDriver::LoadAllInstances() {
  AtBoundary([&] {
    // The null filter asks each entity for its instances without a restriction. An exception from
    // one entity ends the loop, and the entities after it are not loaded.
    for (EntityElem* entity : ExistingModel().Entities()) entity->LoadInstances(nullptr);
  });
}

void ToRSXDriver::Reserved28() {}

void ToRSXDriver::GetKey(IPluginInstanceDa* instance, WStringDa& out) {
  AtBoundary([&] {
    GlobalObj& model = ExistingModel();
    const hx::dsc::WString key = model.MakeKey(&ElementOf(instance));
    // An empty key marks an instance for which the model has none. It is reported as an error and
    // out stays unchanged.
    if (key.empty()) {
      throw MakeHostMessage(HostMessage::kDriverNoKeyForInstance);
    }
    Assign(out, key);
  });
}

void ToRSXDriver::GetInstanceByKey(const WStringDa& key, IPluginInstanceDa** out) {
  AtBoundary([&] {
    // Refused before the model is consulted, so an empty key gives this message even when no model
    // exists.
    if (key.Empty()) {
      throw MakeHostMessage(HostMessage::kDriverEmptyKey);
    }
    InstElem* element = ExistingModel().FindByKey(hx::dsc::WString(key.View()));
    *out = InstElem::NewHandle(element);
  });
}

// ---------------------------------------------------------------------------
// IInfo

void ToRSXDriver::GetFileNames(WStringDa& name, WStringDa& path) {
  AtBoundary([&] {
    GlobalObj& model = ExistingModel();
    hx::dsc::WString text;
    model.GetFileName(text);
    // The name is copied out before text is reused for the path.
    Assign(name, text);
    model.GetFilePath(text);
    Assign(path, text);
  });
}

void ToRSXDriver::GetPath(WStringDa& out) {
  GetLocation(out);
}

void ToRSXDriver::GetLocation(WStringDa& out) {
  AtBoundary([&] {
    hx::dsc::WString text;
    ExistingModel().GetLocation(text);
    Assign(out, text);
  });
}

// ---------------------------------------------------------------------------
// Bulk interfaces

IBulkChunkStream* ToRSXDriver::CreateChunkStream(IPluginInstanceDa* group,
                                                 const AttributeValueDa& names) {
  return AtBoundary([&]() -> IBulkChunkStream* {
    I_rsx_channelgroup& element = GroupElementOf(group);
    // The element contributes its index and the channels are then taken from the format's group
    // data. An index without group data is a bad request.
    IGroupData* data = ExistingModel().RootData().GetGroup(element.Index());
    if (!data) throw eErrBadRequest;

    const AttributeValue& wanted = AsValue(names);
    if (wanted.GetType() != DT_STRING || wanted.GetCount() < 1) throw eErrInvalidArgument;
    const uint32_t n = data->GetChannelCount();
    // The names are read once, in channel order, so a position in this vector is also the channel
    // index. A null channel leaves its entry empty and does not shift the later ones.
    std::vector<hx::dsc::WString> channelNames(n);
    for (uint32_t i = 0; i < n; ++i) {
      IChannelData* channel = data->GetChannelForWrite(i);
      if (channel) channel->GetName(channelNames[i]);
    }
    // Lets repeated names select different channels. With channels a, b, a the request a, a gives
    // indexes 0 and 2, and a third a raises eErrBadRequest.
    std::vector<bool> used(n, false);

    AttributeValue indexes;
    auto* slots = static_cast<uint32_t*>(indexes.Reserve(DT_ULONG, wanted.GetCount()));
    if (!slots) throw eErrNoMemory;
    const auto* requested = wanted.Elements<hx::dsc::WString>();
    for (int32_t k = 0; k < wanted.GetCount(); ++k) {
      if (n == 0) throw eErrBadRequest;
      uint32_t found = n;
      for (uint32_t i = 0; i < n && found == n; ++i)
        if (!used[i] && channelNames[i] == requested[k]) found = i;
      if (found == n) throw eErrBadRequest;  // the reservation goes with `indexes`
      // The order of the request is kept: slot k holds the index for name k, whatever the order of
      // the channels in the group.
      slots[k] = found;
      used[found] = true;
    }
    // Committed after every name has been resolved, so the reader receives a complete index list.
    indexes.CommitReserved(wanted.GetCount());

    ChunkReader* reader = data->CreateChunkReader(indexes);
    // No reader is not an error here; the host gets a null stream.
    if (!reader) return nullptr;
    // Create owns the reader from this point, even if it throws.
    return ToBulkChunkStream::Create(reader);
  });
}

bool ToRSXDriver::NeedsPreload(const AttributeValueDa& groups) {
  return AtBoundary([&] {
    const AttributeValue& list = AsValue(groups);
    // An empty list is rejected like a wrong type, so false means that groups were examined and
    // none of them asked for a preload.
    if (list.GetType() != DT_ID || list.GetCount() < 1) throw eErrBadRequest;
    IRootData& root = ExistingModel().RootData();
    auto* const* handles = list.Elements<IUnknownDa*>();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      // The list stores handles as IUnknownDa pointers. The static cast is unchecked and relies on
      // each one being an instance handle; GroupElementOf then checks for null and for the kind of
      // element.
      I_rsx_channelgroup& element = GroupElementOf(static_cast<IPluginInstanceDa*>(handles[i]));
      IGroupData* data = root.GetGroup(element.Index());
      // The first group that wants a preload settles the answer, and handles after it are not
      // checked. A group without data counts as not wanting one.
      if (data && data->WantsPreload()) return true;
    }
    return false;
  });
}

uint64_t ToRSXDriver::Reserved4() {
  return 0;
}
// Gives the same answer and raises the same errors as NeedsPreload; NeedsPreload3 does likewise.
bool ToRSXDriver::NeedsPreload2(const AttributeValueDa& groups) {
  return NeedsPreload(groups);
}
bool ToRSXDriver::NeedsPreload3(const AttributeValueDa& groups) {
  return NeedsPreload(groups);
}
void ToRSXDriver::Reserved7() {}

IBulkPreLoadEvent* ToRSXDriver::GetPreLoadEvent() {
  // The driver itself is the event object, so no new object is made. The added reference belongs
  // to the caller and keeps the driver alive until it is released.
  AddRef();
  return static_cast<IBulkPreLoadEvent*>(this);
}

}  // namespace rsx_1_0
