/*
 * Supplies the defaults and shared helpers from which the instance kinds build their answers. A
 * typical read takes the attribute's name, finds elements or asks an adapter, and ends in one of
 * the Deliver functions, which cut the result to the request and write it into the request's
 * value. Relations travel as InstElem pointers inside the plugin and become host handles only at
 * delivery, through NewHandle. Writes take the opposite path through AdapterWrite, which merges
 * partial ranges.
 */
#include "plugins/util/rsx_1_0_plugin/InstElem.h"

#include <algorithm>

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/EntityElem.h"
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"
#include "plugins/util/rsx_1_0_plugin/PluginInstanceImp.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

void InstElem::GetValuesBatch(ValueRequestList& requests) {
  for (ValueRequest& request : requests) GetValues(request);
}

void InstElem::GetId(WString& out) {
  out = entity_->GetInstanceId(this);
}

void InstElem::Store(IInstanceSourceDa* source) {
  if (!source) return;
  for (;;) {
    // The host fills the empty value; it is ours and goes with the request.
    ValueRequest request;
    if (!source->NextValue(request)) break;
    SetValues(request);
  }
  InstanceAttributeList records;
  source->GetInstanceAttributes(records);
  // An empty list is not passed on, so a source without instance attributes leaves those already
  // present alone.
  if (!records.empty()) SetInstanceAttributes(records);
}

void InstElem::SetValues(ValueRequest&) {
  throw eErrNotSupported;
}

bool InstElem::KeepValues(ValueRequest&) {
  return false;
}

void InstElem::ResizeValues(IAttributeDa*, const uint32_t&) {
  throw eErrNotSupported;
}

void InstElem::SetId(const WString& id) {
  entity_->SetInstanceId(id, this);
}

void InstElem::GetInstanceAttributes(InstanceAttributeList& out) {
  out.clear();
}

void InstElem::SetInstanceAttributes(const InstanceAttributeList&) {}

void InstElem::SetInstanceAttribute(const InstanceAttributeRecord&) {}

void InstElem::DeleteInstanceAttribute(const WString&) {
  throw eErrNotSupported;
}

IPluginInstanceDa* InstElem::NewHandle(InstElem* element) {
  if (!element) throw eErrInvalidInstance;
  // The host entity comes from the element itself, not from the caller, since a relation usually
  // points into another entity.
  return PluginInstanceImp::Create(element->GetEntity()->GetHostEntity(), element);
}

GlobalObj& InstElem::Model() const {
  return entity_->Model();
}

IRootData& InstElem::Root() const {
  return Model().RootData();
}

WString InstElem::NameOf(IAttributeDa& attribute) {
  WStringDa name;
  attribute.GetName(name);
  // Copied because the view belongs to the local name, which ends with this function.
  return WString(name.View());
}

WString InstElem::BaseNameOf(IAttributeDa& attribute) {
  WStringDa name;
  attribute.GetBaseName(name);
  return WString(name.View());
}

void InstElem::DeliverRanged(const AttributeValue& whole, ValueRequest& request) {
  const int32_t start = request.StartIndex();
  // Three values asked from index 0 with count 5 are assigned whole; from index 1 the same count
  // goes to GetRange, which judges the range.
  if (start == 0 && request.count >= whole.GetCount()) {
    request.Value().Assign(whole);
    return;
  }
  whole.GetRange(start, request.count, request.Value());
}

void InstElem::DeliverList(const std::vector<InstElem*>& elements, ValueRequest& request) {
  const int64_t length = static_cast<int64_t>(elements.size());
  const int64_t start = request.StartIndex();
  if (start > length) throw eErrIndex;
  // With 5 elements, start 3 and count 10 take 2; start 5 takes none, and start 6 has already
  // raised eErrIndex.
  const int64_t take = std::min<int64_t>(request.count, length - start);
  if (take <= 0) return;

  AttributeValue& out = request.Value();
  auto* slots = static_cast<IUnknownDa**>(out.Reserve(DT_ID, static_cast<int32_t>(take)));
  if (!slots) throw eErrNoMemory;
  // Counts the slots that hold a handle, so the cleanup knows how far to go.
  int64_t made = 0;
  try {
    for (; made < take; ++made) slots[made] = NewHandle(elements[start + made]);
  } catch (...) {
    // If the third handle fails, made is 2 and just slots 0 and 1 are released. This must precede
    // AbortReserved, after which the slots are no longer ours to read.
    for (int64_t i = 0; i < made; ++i) slots[i]->Release();
    out.AbortReserved();
    throw;
  }
  out.CommitReserved(static_cast<int32_t>(take));
}

void InstElem::DeliverReference(InstElem* element, ValueRequest& request) {
  // Made before the slot is reserved, so a failing NewHandle leaves the request's value untouched;
  // the price is the release below when no slot is available.
  IPluginInstanceDa* handle = NewHandle(element);
  auto* slot = static_cast<IUnknownDa**>(request.Value().Reserve(DT_ID, 1));
  if (!slot) {
    handle->Release();
    throw eErrNoMemory;
  }
  *slot = handle;
  request.Value().CommitReserved(1);
}

std::vector<InstElem*> InstElem::IndexedInstances(const char16_t* entityName, uint32_t n) const {
  EntityElem& entity = Model().FindEntity(entityName);
  std::vector<InstElem*> elements;
  elements.reserve(n);
  // The list keeps one entry per index, so positions match the adapter's. A null entry would raise
  // in NewHandle, and only if the request selects it.
  for (uint32_t i = 0; i < n; ++i) elements.push_back(entity.FindInstance(FormatIndex(i)));
  return elements;
}

std::vector<InstElem*> InstElem::PairedInstances(const char16_t* entityName, uint32_t group,
                                                 uint32_t n) const {
  EntityElem& entity = Model().FindEntity(entityName);
  std::vector<InstElem*> elements;
  elements.reserve(n);
  for (uint32_t i = 0; i < n; ++i) elements.push_back(entity.FindInstance(FormatPair(group, i)));
  return elements;
}

InstElem* InstElem::FindInstance(const char16_t* entityName, const WString& id) const {
  return Model().FindEntity(entityName).FindInstance(id);
}

const std::vector<InstElem*>& InstElem::RootInstances() const {
  return Model().FindEntity(names::kRoot).GetInstances(nullptr);
}

uint32_t InstElem::AdapterCount(IRsxBase& adapter, const WString& name) {
  AttributeValue value;
  adapter.GetAttribute(name, value);
  // The whole value is read just to be counted, and a negative count is taken as 0.
  return static_cast<uint32_t>(std::max(value.GetCount(), 0));
}

void InstElem::AdapterRead(IRsxBase& adapter, const WString& name, ValueRequest& request) {
  AttributeValue value;
  adapter.GetAttribute(name, value);
  DeliverRanged(value, request);
}

void InstElem::AdapterWrite(IRsxBase& adapter, ValueRequest& request) {
  IAttributeDa& attribute = request.Attribute();
  if (attribute.GetDataType() == DT_ID) return;  // relations are the framework's
  const WString name = NameOf(attribute);
  const int32_t start = request.StartIndex();
  // From the first position the request's values are passed alone, without reading what the
  // adapter holds.
  if (start == 0) {
    adapter.SetAttribute(name, request.Value());
    return;
  }
  // SetAttribute takes no position, so a later start needs a read, a merge and a full write back:
  // start 2 with two values replaces indices 2 and 3 of the held array.
  AttributeValue merged;
  adapter.GetAttribute(name, merged);
  merged.SetRange(start, request.Value());
  adapter.SetAttribute(name, merged);
}

void InstElem::AdapterInstanceAttributes(IRsxBase& adapter, InstanceAttributeList& out) {
  out.clear();
  // The count merely sizes the list; the loop ends when the adapter returns false.
  out.reserve(adapter.GetInstanceAttributeCount());
  for (uint32_t i = 0;; ++i) {
    WString name;
    AttributeValue value;
    if (!adapter.GetInstanceAttribute(i, name, value)) break;
    // A nameless entry is skipped and the walk goes on, whereas an unknown type below ends it.
    if (name.empty()) continue;
    const uint32_t type = value.GetType();
    if (type == DT_UNKNOWN) break;
    InstanceAttributeRecord record;
    record.Name() = name;
    if (value.GetCount() < 1) {
      // An attribute without values is still listed, as an empty array of its type.
      record.Value().SetArray(type, nullptr, 0);
    } else if ((type >= DT_BYTE && type <= DT_LONG) || (type >= DT_FLOAT && type <= DT_STRING)) {
      record.Value().Assign(value);
    } else {
      // Types outside the two ranges above are reduced to one double.
      record.Value().SetDouble(value.AsDouble(0));
    }
    out.push_back(std::move(record));
  }
}

void InstElem::AdapterSetInstanceAttributes(IRsxBase& adapter,
                                            const InstanceAttributeList& records) {
  // Records are written in order, so when one raises, those before it have already reached the
  // adapter.
  for (const InstanceAttributeRecord& record : records) {
    adapter.SetInstanceAttribute(record.Name(), record.Value());
  }
}

}  // namespace rsx_1_0
