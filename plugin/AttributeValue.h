// The value container of the host interface: a typed array of elements whose
// storage comes from the host services object. A host's AttributeValueDa is
// worked on in place as an AttributeValue (same layout, see AsValue).
//
// An owned value gives its array back to the host when it is released; a
// borrowed one (kValueBorrowed) never does. While kValueReserved is set an
// array is being filled and the value reads as empty. DT_ID elements are
// copied as plain pointers, without references.
#pragma once

#include <cstdint>
#include <type_traits>

#include "DataCache/IHostServicesDa.h"
#include "DataCache/Values.h"
#include "hx/dsc/StringBase.h"
#include "plugin/TimeStamp128.h"

namespace DataCache {

class AttributeValue : public AttributeValueDa {
 public:
  AttributeValue() = default;
  // Deep copy; a source whose type has no elements gives an empty value.
  AttributeValue(const AttributeValue& other);
  AttributeValue(AttributeValue&& other) noexcept;
  // From raw parts, see Adopt.
  AttributeValue(uint32_t newType, int32_t n, void* array, bool take);
  ~AttributeValue();
  // Assign; a move exchanges the contents and releases the old one.
  AttributeValue& operator=(const AttributeValue& other);
  AttributeValue& operator=(AttributeValue&& other) noexcept;

  // Zeroes all fields without giving anything back: for raw storage only.
  void Init();

  // The fields; 0, 0 and null while an array is reserved.
  uint32_t GetType() const { return IsReserved() ? 0 : type; }
  int32_t GetCount() const { return IsReserved() ? 0 : count; }
  void* GetData() const { return IsReserved() ? nullptr : data; }
  // The elements as T (hx::dsc::WString for DT_STRING, TimeStamp128 for
  // DT_DATE); null while reserved or empty.
  template <class T>
  T* Elements() const {
    return static_cast<T*>(GetData());
  }
  bool IsReserved() const { return (flags & kValueReserved) != 0; }
  bool IsBorrowed() const { return (flags & kValueBorrowed) != 0; }

  // Gives an owned array back to the host (a borrowed one is only dropped,
  // clearing kValueBorrowed) and zeroes data, type and count; the other flags
  // stay. Throws eErrFile when an owned array exists and no host services object is
  // stored.
  void Release();
  // Release for destructors: never throws (an array that cannot be given
  // back is dropped).
  void ReleaseNoThrow() noexcept;
  // Release unless an array is reserved.
  void Clear();

  // Replaces the content by a deep copy of `n` elements of `type` at
  // `source`; strings are copied one by one. DT_UNKNOWN only releases;
  // DT_BLOB and unknown codes leave the value untouched, as does a reserved
  // value. n <= 0 gives an empty array of the type (count 0, no array); a
  // null source or an allocation failure leaves the value empty.
  void SetArray(uint32_t type, const void* source, int32_t n);
  void SetShort(int16_t v);
  void SetLong(int32_t v);
  void SetDouble(double v);
  void SetDate(const TimeStamp128Da& v);
  void SetId(IUnknownDa* v);
  void SetString(const hx::dsc::WString& v);

  // Replaces the content by a new array of `n` constructed elements to be
  // filled, and returns it; the value reads as empty until CommitReserved.
  // Null, and nothing changes, when already reserved, for n < 1 or when the
  // host cannot supply the array.
  void* Reserve(uint32_t type, int32_t n);
  // Ends a reservation keeping the first min(n, reserved) elements (none for
  // a negative n).
  void CommitReserved(int32_t n);
  // Ends a reservation giving the array back.
  void AbortReserved();
  // Keeps the first min(n, count) elements (none for a negative n); the
  // array stays as it is. Throws eErrInvalidArgument while reserved.
  void Truncate(int32_t n);

  // Exchanges all four fields.
  void Swap(AttributeValue& other) noexcept;
  // Deep copy of `other`; does nothing for `other` itself or while reserved.
  void Assign(const AttributeValue& other);
  // Replaces the content by raw parts. With `take` the value owns `array`
  // from now on (flags 0); for a count below 1 it stores no array and gives
  // `array` back to the host. Without `take` a deep copy as SetArray.
  void Adopt(uint32_t type, int32_t count, void* array, bool take);
  // Replaces the content by someone else's array, which this value reads and
  // writes but never gives back.
  void Borrow(uint32_t type, int32_t count, void* array);

  // Address of element i (not range-checked). Throws eErrNoElementSize for types without
  // elements; a reserved value reads as DT_UNKNOWN.
  void* ElementAddress(int32_t i) const;

  // Replaces `out` by a deep copy of up to n elements from `start`; fewer
  // remain after `start`, none clears `out`. Throws eErrInvalidArgument for `out` being this
  // value or while reserved, eErrIndex for a start outside 0..count, eErrNoElementSize for a type
  // without elements, 26 for a missing array, 81 when the host cannot
  // supply the copy.
  void GetRange(int32_t start, int32_t n, AttributeValue& out) const;
  // Writes the elements of `source` over this value from `start` on,
  // extending it as needed; an empty value takes the source's type. Throws
  // eErrInvalidArgument for `source` being this value or while reserved, eErrIndex for a start
  // outside 0..count, 23 for differing types, 20 for a type without
  // elements, 26 for a missing array, 81 when the result would pass
  // 0x7fffffff elements or cannot be allocated.
  void SetRange(int32_t start, const AttributeValue& source);

  // Element 0 of a DT_STRING, DT_DATE or DT_ID value. Throws eErrTypeMismatch for another
  // type, eErrIndex for no elements, eErrNullData for a missing array.
  hx::dsc::WString GetString() const;
  TimeStamp128 GetDate() const;
  IUnknownDa* GetId() const;

  // Element i of a number value converted. Throws eErrIndex for an index outside
  // the elements, eErrBadRequest for a missing array, eErrTypeMismatch for dates, strings,
  // references and types without elements. Floating-point values truncate toward zero; AsLong gives
  // -2147483648 out of range, AsULong the low 32 bits of the 64-bit truncation (0 for NaN,
  // infinities and magnitudes of 2^63 or more).
  double AsDouble(int32_t i = 0) const;
  int32_t AsLong(int32_t i = 0) const;
  uint32_t AsULong(int32_t i = 0) const;

 private:
  const void* NumberElement(int32_t i) const;
  template <class T>
  const T& TypedFirst(uint32_t wanted) const;
};

static_assert(sizeof(AttributeValue) == sizeof(AttributeValueDa));
static_assert(std::is_standard_layout_v<AttributeValue>);
// DT_STRING elements are constructed by the host as WStringDa and read and
// assigned here as WString.
static_assert(sizeof(hx::dsc::WString) == sizeof(WStringDa));
static_assert(std::is_standard_layout_v<hx::dsc::WString>);

// A host's value worked on as an AttributeValue.
inline AttributeValue& AsValue(AttributeValueDa& value) {
  return static_cast<AttributeValue&>(value);
}
inline const AttributeValue& AsValue(const AttributeValueDa& value) {
  return static_cast<const AttributeValue&>(value);
}

}  // namespace DataCache
