/*
 * Collects what a host wants to load and stores copies of what comes back. Want and WantAll fill
 * the wish list, GetRequests turns it into request records, and SetResults stores the answers for
 * FindResult to look up by attribute handle. Instance attributes travel separately and are found
 * by name. Memory failures in the interface calls are rethrown as the interface's own error code.
 */
#include "host/InstanceBuffer.h"

#include <new>
#include <utility>

#include "DataCache/Errors.h"
#include "host/AsciiCase.h"
#include "host/RecordLists.h"

namespace psm::host {

using namespace DataCache;

InstanceBuffer* InstanceBuffer::Create(IHostServicesDa& services) {
  return new InstanceBuffer(services);
}

HRESULT InstanceBuffer::QueryInterface(const GUID& iid, void** out) {
  if (!out) return E_NOINTERFACE;
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknownDa*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

uint32_t InstanceBuffer::AddRef() {
  return ++references_;
}

uint32_t InstanceBuffer::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

void InstanceBuffer::AddInstanceAttribute(const WStringDa& name, const AttributeValueDa& value) {
  try {
    // The copy is complete before the list is touched, so a failed copy adds no entry.
    OwnedValue kept = OwnedValue::Copy(*services_, value, OwnedValue::Handles::kReferenced);
    attributes_.push_back(NamedValue{std::u16string(name.View()), std::move(kept)});
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
}

void InstanceBuffer::ClearInstanceAttributes() {
  attributes_.clear();
}

void InstanceBuffer::GetRequests(ValueRequestListDa& out) {
  if (RecordCount(out) != 0) ++misuses_;
  try {
    // The wish list is read, not consumed, so a later call yields the same requests again. The
    // value of each record stays as constructed, for the plug-in to fill.
    for (const Wanted& wanted : wanted_) {
      ValueRequestDa request;
      request.first = wanted.first;
      request.count = wanted.count;
      request.attribute = wanted.attribute;
      AppendRecord(out, std::move(request));
    }
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
}

void InstanceBuffer::SetResults(ValueRequestListDa& results) {
  // Counts calls, including one that then fails for lack of memory.
  ++resultDeliveries_;
  std::vector<Result> copies;
  try {
    copies.reserve(RecordCount(results));
    for (const ValueRequestDa& request : Records(results)) {
      OwnedValue kept =
          OwnedValue::Copy(*services_, request.value, OwnedValue::Handles::kReferenced);
      copies.push_back(Result{request.attribute, request.first, request.count, std::move(kept)});
    }
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
  // Swapping after the last copy keeps the former results whole if a copy fails. The former ones
  // are destroyed with the local vector on return, which ends the life of pointers obtained from
  // FindResult.
  results_.swap(copies);
}

void InstanceBuffer::Want(IAttributeDa* attribute, int32_t first, int32_t count) {
  // The handle is stored without a reference of its own, so the attribute must outlive its use
  // here.
  wanted_.push_back(Wanted{attribute, first, count});
}

void InstanceBuffer::WantAll(IEntityDa& entity) {
  const int32_t count = entity.GetAttributeCount();
  for (int32_t i = 0; i < count; ++i)
    if (IAttributeDa* attribute = entity.GetAttribute(static_cast<uint32_t>(i))) Want(attribute);
}

const AttributeValueDa* InstanceBuffer::FindResult(const IAttributeDa* attribute) const {
  // Handles are compared by address. When one attribute was wanted twice, as for positions 1 to 10
  // and 11 to 20, this gives the first delivered part; the rest is reached through Results.
  for (const Result& result : results_)
    if (result.attribute == attribute) return &result.value.Get();
  return nullptr;
}

const AttributeValueDa* InstanceBuffer::FindInstanceAttribute(std::u16string_view name) const {
  for (const NamedValue& attribute : attributes_)
    if (EqualsIgnoringAsciiCase(attribute.name, name)) return &attribute.value.Get();
  return nullptr;
}

}  // namespace psm::host
