// Lists of host records (value requests, instance attribute records) as a
// host program builds and frees them: three pointers into storage from the
// COM task allocator, which is malloc here, so that the plug-in may grow or
// free a list the host made and the other way round.
//
// AppendRecord moves a record into a list: the list takes the record's value
// (the source's value is left empty) and, for an instance attribute record,
// its name. DestroyRecords gives every value back to the services object
// (DT_ID elements are not released: see ReleaseReferences), destroys the
// names, frees the storage and leaves the list empty.
#pragma once

#include <cstddef>
#include <span>

#include "DataCache/IHostServicesDa.h"
#include "DataCache/Values.h"

namespace psm::host {

// Throw std::bad_alloc when the list cannot grow; the record is then left
// as it was.
void AppendRecord(DataCache::ValueRequestListDa& list, DataCache::ValueRequestDa&& record);
void AppendRecord(DataCache::InstanceAttributeListDa& list,
                  DataCache::InstanceAttributeRecordDa&& record);

void DestroyRecords(DataCache::IHostServicesDa& services,
                    DataCache::ValueRequestListDa& list) noexcept;
void DestroyRecords(DataCache::IHostServicesDa& services,
                    DataCache::InstanceAttributeListDa& list) noexcept;

template <class Record>
size_t RecordCount(const DataCache::RecordListDa<Record>& list) {
  return list.begin ? static_cast<size_t>(list.end - list.begin) : 0;
}

template <class Record>
std::span<Record> Records(DataCache::RecordListDa<Record>& list) {
  return std::span<Record>(list.begin, RecordCount(list));
}

template <class Record>
std::span<const Record> Records(const DataCache::RecordListDa<Record>& list) {
  return std::span<const Record>(list.begin, RecordCount(list));
}

// A list that a host program owns: passed to the plug-in by Raw(), freed
// with DestroyRecords when it goes.
template <class Record>
class OwnedRecordList {
 public:
  explicit OwnedRecordList(DataCache::IHostServicesDa& services) : services_(services) {
    services_.AddRef();
  }
  OwnedRecordList(const OwnedRecordList&) = delete;
  OwnedRecordList& operator=(const OwnedRecordList&) = delete;
  ~OwnedRecordList() {
    DestroyRecords(services_, list_);
    services_.Release();
  }

  DataCache::RecordListDa<Record>& Raw() { return list_; }
  std::span<Record> Items() { return Records(list_); }
  std::span<const Record> Items() const { return Records(list_); }
  size_t Size() const { return RecordCount(list_); }
  bool Empty() const { return Size() == 0; }
  Record& operator[](size_t index) { return list_.begin[index]; }
  const Record& operator[](size_t index) const { return list_.begin[index]; }

  void Append(Record&& record) { AppendRecord(list_, std::move(record)); }
  // Frees everything; the list is empty afterwards.
  void Clear() noexcept { DestroyRecords(services_, list_); }

 private:
  DataCache::IHostServicesDa& services_;
  DataCache::RecordListDa<Record> list_;
};

using OwnedRequestList = OwnedRecordList<DataCache::ValueRequestDa>;
using OwnedAttributeList = OwnedRecordList<DataCache::InstanceAttributeRecordDa>;

}  // namespace psm::host
