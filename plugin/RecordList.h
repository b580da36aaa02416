// A list of host records in COM task memory, as the library fills, reads and
// frees it: three pointers (begin, end, end of capacity) over the host
// layout, so that host and library may each grow or free the other's lists.
// The list owns its records: clear and destroy run their destructors, which
// give the values' arrays back to the host.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "hx/dsc/osdep/winapi/Memory.h"
#include "plugin/Records.h"

namespace DataCache {

template <class Record, class RecordDa>
class RecordList : public RecordListDa<RecordDa> {
  static_assert(std::is_base_of_v<RecordDa, Record> && sizeof(Record) == sizeof(RecordDa));
  static_assert(std::is_nothrow_move_constructible_v<Record>);

  using Base = RecordListDa<RecordDa>;

 public:
  RecordList() = default;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  RecordList(RecordList&& other) noexcept : Base(other) {
    other.Base::begin = other.Base::end = other.Base::capacity = nullptr;
  }
  RecordList& operator=(RecordList&& other) noexcept {
    if (this != &other) {
      destroy();
      static_cast<Base&>(*this) = other;
      other.Base::begin = other.Base::end = other.Base::capacity = nullptr;
    }
    return *this;
  }
  ~RecordList() { destroy(); }

  uint32_t size() const { return static_cast<uint32_t>(Base::end - Base::begin); }
  uint32_t capacity() const { return static_cast<uint32_t>(Base::capacity - Base::begin); }
  bool empty() const { return Base::end == Base::begin; }

  Record* begin() { return static_cast<Record*>(Base::begin); }
  Record* end() { return static_cast<Record*>(Base::end); }
  const Record* begin() const { return static_cast<const Record*>(Base::begin); }
  const Record* end() const { return static_cast<const Record*>(Base::end); }
  Record& operator[](uint32_t i) { return begin()[i]; }
  const Record& operator[](uint32_t i) const { return begin()[i]; }

  // Room for n records without another allocation. Throws eErrNoMemory when the block
  // cannot be allocated.
  void reserve(uint32_t n) {
    if (n <= capacity()) return;
    void* block = hx::dsc::osdep::winapi::CoTaskMemAlloc(size_t{n} * sizeof(Record));
    if (!block) throw eErrNoMemory;
    Record* moved = static_cast<Record*>(block);
    Record* to = moved;
    for (Record* from = begin(); from != end(); ++from, ++to) {
      new (to) Record(std::move(*from));
      from->~Record();
    }
    hx::dsc::osdep::winapi::CoTaskMemFree(Base::begin);
    Base::begin = moved;
    Base::end = to;
    Base::capacity = moved + n;
  }

  // Appends a copy (the value copied deeply). Throws eErrNoMemory when the list cannot
  // grow.
  void push_back(const Record& record) { push_back(Record(record)); }
  void push_back(Record&& record) {
    if (Base::end == Base::capacity) {
      if (size() > 0x3FFFFFFFu) throw eErrNoMemory;
      reserve(size() < 4 ? 4 : 2 * size());
    }
    new (Base::end) Record(std::move(record));
    ++Base::end;
  }
  template <class... Args>
  Record& emplace_back(Args&&... args) {
    push_back(Record(std::forward<Args>(args)...));
    return end()[-1];
  }

  // Destroys the records and keeps the storage.
  void clear() {
    for (Record* r = begin(); r != end(); ++r) r->~Record();
    Base::end = Base::begin;
  }
  // Destroys the records and frees the storage.
  void destroy() {
    clear();
    hx::dsc::osdep::winapi::CoTaskMemFree(Base::begin);
    Base::begin = Base::end = Base::capacity = nullptr;
  }
};

using ValueRequestList = RecordList<ValueRequest, ValueRequestDa>;
using InstanceAttributeList = RecordList<InstanceAttributeRecord, InstanceAttributeRecordDa>;

static_assert(sizeof(ValueRequestList) == sizeof(ValueRequestListDa));
static_assert(sizeof(InstanceAttributeList) == sizeof(InstanceAttributeListDa));

// A list the host passed, worked on in place.
inline ValueRequestList& AsList(ValueRequestListDa& list) {
  return static_cast<ValueRequestList&>(list);
}
inline InstanceAttributeList& AsList(InstanceAttributeListDa& list) {
  return static_cast<InstanceAttributeList&>(list);
}

}  // namespace DataCache
