/*
 * Feeds a plug-in queued attribute values and custom instance attributes. AddValue and
 * AddInstanceAttribute store copies; NextValue then hands out one write per call in queue order,
 * moving a cursor, while GetInstanceAttributes delivers its whole list on every call. What goes
 * out is copied again, so the stored values stay with the source.
 */
#include "host/InstanceSource.h"

#include <new>
#include <utility>

#include "DataCache/Errors.h"
#include "host/RecordLists.h"
#include "host/ValueHelpers.h"

namespace psm::host {

using namespace DataCache;

InstanceSource* InstanceSource::Create(IHostServicesDa& services) {
  return new InstanceSource(services);
}

HRESULT InstanceSource::QueryInterface(const GUID& iid, void** out) {
  if (!out) return E_NOINTERFACE;
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknownDa*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

uint32_t InstanceSource::AddRef() {
  return ++references_;
}

uint32_t InstanceSource::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

int32_t InstanceSource::NextValue(ValueRequestDa& out) {
  // At the end the record is left untouched and 0 is returned; a write queued later makes the next
  // call return 1 again.
  if (next_ >= writes_.size()) return 0;
  const Write& write = writes_[next_];
  AttributeValueDa copy;
  try {
    // Copied before the record or the cursor changes, so after a memory failure the same write is
    // still next.
    copy = CopyValue(*services_, write.value.Get());
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
  if (out.value.data || out.value.count != 0) ++misuses_;
  // The incoming value is the caller's: it is overwritten, not released.
  out.value = copy;
  out.first = write.first;
  out.count = write.count;
  out.attribute = write.attribute;
  ++next_;
  return 1;
}

void InstanceSource::GetInstanceAttributes(InstanceAttributeListDa& out) {
  ++attributeQueries_;
  if (RecordCount(out) != 0) ++misuses_;
  try {
    for (const NamedValue& attribute : attributes_) {
      InstanceAttributeRecordDa record;
      record.name.Assign(attribute.name);
      OwnedValue copy = OwnedValue::Copy(*services_, attribute.value.Get());
      record.value = copy.Get();
      // Until the append succeeds, the local owner still holds the array and can release it if
      // memory runs out. Detaching earlier would leave the array without that owner.
      AppendRecord(out, std::move(record));
      // The list holds the array now.
      copy.Detach();
    }
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  }
}

void InstanceSource::AddValue(IAttributeDa* attribute, const AttributeValueDa& value, int32_t first,
                              std::optional<int32_t> count) {
  OwnedValue kept = OwnedValue::Copy(*services_, value, OwnedValue::Handles::kReferenced);
  // Without a given count the write reports the number of values held, 3 for an array of three. A
  // given count is passed on as it stands, without comparison to the value.
  const int32_t held = count ? *count : kept.Count();
  writes_.push_back(Write{attribute, first, held, std::move(kept)});
}

void InstanceSource::AddInstanceAttribute(std::u16string_view name, const AttributeValueDa& value) {
  OwnedValue kept = OwnedValue::Copy(*services_, value, OwnedValue::Handles::kReferenced);
  attributes_.push_back(NamedValue{std::u16string(name), std::move(kept)});
}

}  // namespace psm::host
