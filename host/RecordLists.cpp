#include "host/RecordLists.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "host/ValueHelpers.h"

namespace psm::host {

using namespace DataCache;

namespace {

// Makes room for one more record. Records are moved into a new block one by
// one (a wide string's move leaves nothing behind to free), never copied
// bytewise, so that any record type is relocated correctly.
template <class Record>
void Grow(RecordListDa<Record>& list) {
  if (list.end != list.capacity) return;
  const size_t size = RecordCount(list);
  const size_t capacity = size < 4 ? 4 : 2 * size;
  if (capacity > SIZE_MAX / sizeof(Record)) throw std::bad_alloc();
  auto* block = static_cast<Record*>(std::malloc(capacity * sizeof(Record)));
  if (!block) throw std::bad_alloc();
  Record* to = block;
  for (Record* from = list.begin; from != list.end; ++from, ++to) {
    new (to) Record(std::move(*from));
    from->~Record();
  }
  std::free(list.begin);
  list.begin = block;
  list.end = to;
  list.capacity = block + capacity;
}

}  // namespace

void AppendRecord(ValueRequestListDa& list, ValueRequestDa&& record) {
  Grow(list);
  new (list.end) ValueRequestDa(record);
  record.value = AttributeValueDa();
  ++list.end;
}

void AppendRecord(InstanceAttributeListDa& list, InstanceAttributeRecordDa&& record) {
  Grow(list);
  // The implicit move takes the name; the value record is copied as it
  // stands, so the source's is emptied here.
  new (list.end) InstanceAttributeRecordDa(std::move(record));
  record.value = AttributeValueDa();
  ++list.end;
}

void DestroyRecords(IHostServicesDa& services, ValueRequestListDa& list) noexcept {
  for (ValueRequestDa& request : Records(list)) ReleaseValue(services, request.value);
  std::free(list.begin);
  list = ValueRequestListDa();
}

void DestroyRecords(IHostServicesDa& services, InstanceAttributeListDa& list) noexcept {
  for (InstanceAttributeRecordDa& record : Records(list)) {
    ReleaseValue(services, record.value);
    record.~InstanceAttributeRecordDa();
  }
  std::free(list.begin);
  list = InstanceAttributeListDa();
}

}  // namespace psm::host
