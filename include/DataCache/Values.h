// Records that carry values across the host interface. The layouts are fixed
// by the host: 4-byte packing, no virtual functions. The plug-in works on them
// through its own value classes of identical layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DataCache/WStringDa.h"

namespace DataCache {

class IAttributeDa;

// Data type codes of the host model.
enum DataTypeDa : uint32_t {
  DT_UNKNOWN = 0,
  DT_BYTE = 1,
  DT_SHORT = 2,
  DT_LONG = 3,
  DT_LONGLONG = 4,
  DT_FLOAT = 5,
  DT_DOUBLE = 6,
  DT_DATE = 7,
  DT_STRING = 8,
  DT_ID = 9,
  DT_BLOB = 10,
  DT_ULONGLONG = 11,
  DT_ULONG = 12,
  DT_USHORT = 13,
  DT_SBYTE = 14,
};

// Bits of AttributeValueDa::flags.
inline constexpr uint32_t kValueReserved = 1u << 0;  // an array is reserved and being filled
inline constexpr uint32_t kValueBorrowed = 1u << 1;  // the array belongs to someone else

#pragma pack(push, 4)

// A typed array: `count` elements of data type `type`. Arrays come from the
// host services object's Allocate and go back through its Free.
struct AttributeValueDa {
  void* data = nullptr;
  uint32_t flags = 0;
  uint32_t type = 0;
  int32_t count = 0;
};

// A read or write of an attribute's values: `first` counts from 1 (0 means 1).
struct ValueRequestDa {
  AttributeValueDa value;
  int32_t first = 1;
  int32_t count = 0;
  IAttributeDa* attribute = nullptr;
};

struct InstanceAttributeRecordDa {
  AttributeValueDa value;
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
  WStringDa name;
};

#pragma pack(pop)

// The date element: seconds since 1904-01-01 as 64.64 fixed point.
struct TimeStamp128Da {
  uint64_t fraction;
  int64_t seconds;
};

// A list of records: three pointers into COM task memory (malloc).
template <class Record>
struct RecordListDa {
  Record* begin = nullptr;
  Record* end = nullptr;
  Record* capacity = nullptr;
};

static_assert(sizeof(AttributeValueDa) == 20);
static_assert(offsetof(AttributeValueDa, flags) == 8);
static_assert(offsetof(AttributeValueDa, type) == 12);
static_assert(offsetof(AttributeValueDa, count) == 16);
static_assert(sizeof(ValueRequestDa) == 36);
static_assert(offsetof(ValueRequestDa, first) == 20);
static_assert(offsetof(ValueRequestDa, count) == 24);
static_assert(offsetof(ValueRequestDa, attribute) == 28);
static_assert(sizeof(InstanceAttributeRecordDa) == 52);
static_assert(offsetof(InstanceAttributeRecordDa, reserved1) == 20);
static_assert(offsetof(InstanceAttributeRecordDa, name) == 28);
static_assert(sizeof(TimeStamp128Da) == 16);
static_assert(sizeof(RecordListDa<ValueRequestDa>) == 24);

using ValueRequestListDa = RecordListDa<ValueRequestDa>;
using InstanceAttributeListDa = RecordListDa<InstanceAttributeRecordDa>;

}  // namespace DataCache
