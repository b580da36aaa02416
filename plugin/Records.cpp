/*
 * Gives both record types value semantics over the host's plain layout. Constructors start from an
 * empty base, then fill the fields and copy or swap in the value, so a new record never shares its
 * source's value. Copy assignment goes through the copy constructor and then move assignment, and
 * the destructors release the value. The attribute pointer is only copied: no reference is taken
 * or given back here.
 */
#include "plugin/Records.h"

#include <utility>

#include "DataCache/Errors.h"

namespace DataCache {

ValueRequest::ValueRequest(int32_t firstValue, int32_t valueCount, IAttributeDa* attr)
    : ValueRequestDa() {
  first = firstValue;
  count = valueCount;
  attribute = attr;
}

ValueRequest::ValueRequest(const ValueRequest& other) : ValueRequestDa() {
  first = other.first;
  count = other.count;
  attribute = other.attribute;
  Value().Assign(other.Value());
}

// The swap leaves the source holding the empty value this base began with, so its destructor has
// nothing of ours to release; its position, count and attribute stay as they were.
ValueRequest::ValueRequest(ValueRequest&& other) noexcept : ValueRequestDa() {
  first = other.first;
  count = other.count;
  attribute = other.attribute;
  Value().Swap(other.Value());
}

ValueRequest& ValueRequest::operator=(const ValueRequest& other) {
  if (this != &other) {
    // The copy is finished before this request is touched, so if copying the value throws, the old
    // contents remain.
    ValueRequest copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ValueRequest& ValueRequest::operator=(ValueRequest&& other) noexcept {
  if (this != &other) {
    first = other.first;
    count = other.count;
    attribute = other.attribute;
    Value() = std::move(other.Value());
  }
  return *this;
}

ValueRequest::~ValueRequest() {
  Value().ReleaseNoThrow();
}

IAttributeDa& ValueRequest::Attribute() const {
  if (!attribute) throw eErrBadRequest;
  return *attribute;
}

InstanceAttributeRecord::InstanceAttributeRecord(const hx::dsc::WString& attributeName,
                                                 const AttributeValue& attributeValue)
    : InstanceAttributeRecordDa() {
  Name() = attributeName;
  Value().Assign(attributeValue);
}

InstanceAttributeRecord::InstanceAttributeRecord(const InstanceAttributeRecord& other)
    : InstanceAttributeRecordDa() {
  reserved1 = other.reserved1;
  reserved2 = other.reserved2;
  Name() = other.Name();
  Value().Assign(other.Value());
}

InstanceAttributeRecord::InstanceAttributeRecord(InstanceAttributeRecord&& other) noexcept
    : InstanceAttributeRecordDa() {
  reserved1 = other.reserved1;
  reserved2 = other.reserved2;
  Name().swap(other.Name());
  Value().Swap(other.Value());
}

InstanceAttributeRecord& InstanceAttributeRecord::operator=(const InstanceAttributeRecord& other) {
  if (this != &other) {
    InstanceAttributeRecord copy(other);
    *this = std::move(copy);
  }
  return *this;
}

InstanceAttributeRecord& InstanceAttributeRecord::operator=(
    InstanceAttributeRecord&& other) noexcept {
  if (this != &other) {
    reserved1 = other.reserved1;
    reserved2 = other.reserved2;
    // The source receives this record's old name, which lives on until the source is destroyed or
    // assigned.
    Name().swap(other.Name());
    Value() = std::move(other.Value());
  }
  return *this;
}

InstanceAttributeRecord::~InstanceAttributeRecord() {
  Value().ReleaseNoThrow();
}

}  // namespace DataCache
