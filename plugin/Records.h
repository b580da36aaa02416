// The two records that carry values across the host interface, as the
// library works on them: a value request and an instance attribute record.
// Both derive from the host's layout and add nothing to it, so a host's
// record is worked on in place (AsRequest, AsRecord) and lists of either are
// contiguous arrays of the host layout (RecordList.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "DataCache/Values.h"
#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"

namespace DataCache {

// A read or write of `count` values of an attribute from position `first`
// (counted from 1; 0 also means the first). The value is owned by the
// request.
class ValueRequest : public ValueRequestDa {
 public:
  // first 1, count 0, no attribute, an empty value.
  ValueRequest() = default;
  ValueRequest(int32_t firstValue, int32_t valueCount, IAttributeDa* attr = nullptr);
  ValueRequest(const ValueRequest& other);
  ValueRequest(ValueRequest&& other) noexcept;
  ValueRequest& operator=(const ValueRequest& other);
  ValueRequest& operator=(ValueRequest&& other) noexcept;
  ~ValueRequest();

  AttributeValue& Value() { return AsValue(value); }
  const AttributeValue& Value() const { return AsValue(value); }

  // Index of the first value counted from 0: max(first - 1, 0).
  int32_t StartIndex() const { return first > 1 ? first - 1 : 0; }

  // The attribute handle; throws eErrBadRequest for a request without one.
  IAttributeDa& Attribute() const;
};

// An attribute's name and value, as the host hands instance attributes over.
class InstanceAttributeRecord : public InstanceAttributeRecordDa {
 public:
  // Empty name, empty value, reserved fields 0.
  InstanceAttributeRecord() = default;
  InstanceAttributeRecord(const hx::dsc::WString& attributeName,
                          const AttributeValue& attributeValue);
  InstanceAttributeRecord(const InstanceAttributeRecord& other);
  InstanceAttributeRecord(InstanceAttributeRecord&& other) noexcept;
  InstanceAttributeRecord& operator=(const InstanceAttributeRecord& other);
  InstanceAttributeRecord& operator=(InstanceAttributeRecord&& other) noexcept;
  ~InstanceAttributeRecord();

  AttributeValue& Value() { return AsValue(value); }
  const AttributeValue& Value() const { return AsValue(value); }

  // The name, constructed by whichever side made the record, read and
  // assigned as the library's string.
  hx::dsc::WString& Name() { return reinterpret_cast<hx::dsc::WString&>(name); }
  const hx::dsc::WString& Name() const { return reinterpret_cast<const hx::dsc::WString&>(name); }
};

static_assert(sizeof(ValueRequest) == sizeof(ValueRequestDa));
static_assert(std::is_standard_layout_v<ValueRequest>);
static_assert(sizeof(InstanceAttributeRecord) == sizeof(InstanceAttributeRecordDa));
static_assert(std::is_standard_layout_v<InstanceAttributeRecord>);

inline ValueRequest& AsRequest(ValueRequestDa& request) {
  return static_cast<ValueRequest&>(request);
}
inline const ValueRequest& AsRequest(const ValueRequestDa& request) {
  return static_cast<const ValueRequest&>(request);
}
inline InstanceAttributeRecord& AsRecord(InstanceAttributeRecordDa& record) {
  return static_cast<InstanceAttributeRecord&>(record);
}
inline const InstanceAttributeRecord& AsRecord(const InstanceAttributeRecordDa& record) {
  return static_cast<const InstanceAttributeRecord&>(record);
}

}  // namespace DataCache
