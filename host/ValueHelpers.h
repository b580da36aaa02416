// Building and reading the host's value records (AttributeValueDa) in host
// programs. Every array comes from the host services object passed in, so
// the plug-in may release what it is given, and every value made here goes
// back with ReleaseValue (or is held by an OwnedValue).
//
// Makers throw std::bad_alloc when the services object refuses an array and
// std::length_error for more than INT32_MAX elements; an empty input gives
// a value of the type with count 0 and no array. DT_ID elements are plain
// pointers: making, copying and releasing a value never touches their
// reference counts (AddReferences and ReleaseReferences do).
//
// Readers copy the elements out. A value of type DT_UNKNOWN, one with no
// elements and one still being filled (reserved) read as no elements; any
// other value must have the reader's type (std::invalid_argument
// otherwise) and an array for its count.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DataCache/IHostServicesDa.h"
#include "DataCache/Values.h"

namespace psm::host {

using DataCache::AttributeValueDa;
using DataCache::IHostServicesDa;

// `count` elements of `type` copied from `elements` (strings as
// DataCache::WStringDa). Throws std::invalid_argument for a negative count,
// for a null source with a positive count and for a type without elements
// (DT_UNKNOWN, DT_BLOB, unknown codes) with a positive count.
AttributeValueDa MakeValue(IHostServicesDa& services, uint32_t type, const void* elements,
                           int32_t count);

AttributeValueDa MakeBytes(IHostServicesDa& services, std::span<const uint8_t> values);
AttributeValueDa MakeSBytes(IHostServicesDa& services, std::span<const int8_t> values);
AttributeValueDa MakeShorts(IHostServicesDa& services, std::span<const int16_t> values);
AttributeValueDa MakeUShorts(IHostServicesDa& services, std::span<const uint16_t> values);
AttributeValueDa MakeLongs(IHostServicesDa& services, std::span<const int32_t> values);
AttributeValueDa MakeULongs(IHostServicesDa& services, std::span<const uint32_t> values);
AttributeValueDa MakeLongLongs(IHostServicesDa& services, std::span<const int64_t> values);
AttributeValueDa MakeULongLongs(IHostServicesDa& services, std::span<const uint64_t> values);
AttributeValueDa MakeFloats(IHostServicesDa& services, std::span<const float> values);
AttributeValueDa MakeDoubles(IHostServicesDa& services, std::span<const double> values);
AttributeValueDa MakeDates(IHostServicesDa& services,
                           std::span<const DataCache::TimeStamp128Da> values);
AttributeValueDa MakeStrings(IHostServicesDa& services,
                             std::span<const std::u16string_view> values);
AttributeValueDa MakeStrings(IHostServicesDa& services, std::span<const std::u16string> values);
AttributeValueDa MakeIds(IHostServicesDa& services, std::span<DataCache::IUnknownDa* const> values);

// The same from a braced list: MakeDoubles(services, {1.0, 2.5}).
inline AttributeValueDa MakeBytes(IHostServicesDa& s, std::initializer_list<uint8_t> v) {
  return MakeBytes(s, std::span<const uint8_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeSBytes(IHostServicesDa& s, std::initializer_list<int8_t> v) {
  return MakeSBytes(s, std::span<const int8_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeShorts(IHostServicesDa& s, std::initializer_list<int16_t> v) {
  return MakeShorts(s, std::span<const int16_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeUShorts(IHostServicesDa& s, std::initializer_list<uint16_t> v) {
  return MakeUShorts(s, std::span<const uint16_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeLongs(IHostServicesDa& s, std::initializer_list<int32_t> v) {
  return MakeLongs(s, std::span<const int32_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeULongs(IHostServicesDa& s, std::initializer_list<uint32_t> v) {
  return MakeULongs(s, std::span<const uint32_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeLongLongs(IHostServicesDa& s, std::initializer_list<int64_t> v) {
  return MakeLongLongs(s, std::span<const int64_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeULongLongs(IHostServicesDa& s, std::initializer_list<uint64_t> v) {
  return MakeULongLongs(s, std::span<const uint64_t>(v.begin(), v.size()));
}
inline AttributeValueDa MakeFloats(IHostServicesDa& s, std::initializer_list<float> v) {
  return MakeFloats(s, std::span<const float>(v.begin(), v.size()));
}
inline AttributeValueDa MakeDoubles(IHostServicesDa& s, std::initializer_list<double> v) {
  return MakeDoubles(s, std::span<const double>(v.begin(), v.size()));
}
inline AttributeValueDa MakeDates(IHostServicesDa& s,
                                  std::initializer_list<DataCache::TimeStamp128Da> v) {
  return MakeDates(s, std::span<const DataCache::TimeStamp128Da>(v.begin(), v.size()));
}
inline AttributeValueDa MakeStrings(IHostServicesDa& s,
                                    std::initializer_list<std::u16string_view> v) {
  return MakeStrings(s, std::span<const std::u16string_view>(v.begin(), v.size()));
}
inline AttributeValueDa MakeIds(IHostServicesDa& s,
                                std::initializer_list<DataCache::IUnknownDa*> v) {
  return MakeIds(s, std::span<DataCache::IUnknownDa* const>(v.begin(), v.size()));
}

// A deep copy with an array of its own (strings copied one by one). A
// reserved source or one without elements gives an empty value of its type.
AttributeValueDa CopyValue(IHostServicesDa& services, const AttributeValueDa& value);

// Gives the array back to `services` (a borrowed array is left alone) and
// leaves the value all zero.
void ReleaseValue(IHostServicesDa& services, AttributeValueDa& value) noexcept;

// For a DT_ID value: AddRef, or Release and null, every non-null element.
// Other values are left alone.
void AddReferences(const AttributeValueDa& value) noexcept;
void ReleaseReferences(AttributeValueDa& value) noexcept;

std::vector<uint8_t> ReadBytes(const AttributeValueDa& value);
std::vector<int8_t> ReadSBytes(const AttributeValueDa& value);
std::vector<int16_t> ReadShorts(const AttributeValueDa& value);
std::vector<uint16_t> ReadUShorts(const AttributeValueDa& value);
std::vector<int32_t> ReadLongs(const AttributeValueDa& value);
std::vector<uint32_t> ReadULongs(const AttributeValueDa& value);
std::vector<int64_t> ReadLongLongs(const AttributeValueDa& value);
std::vector<uint64_t> ReadULongLongs(const AttributeValueDa& value);
std::vector<float> ReadFloats(const AttributeValueDa& value);
std::vector<double> ReadDoubles(const AttributeValueDa& value);
std::vector<DataCache::TimeStamp128Da> ReadDates(const AttributeValueDa& value);
std::vector<std::u16string> ReadStrings(const AttributeValueDa& value);
std::vector<DataCache::IUnknownDa*> ReadIds(const AttributeValueDa& value);

// Any numeric type (codes 1 to 6 and 11 to 14) converted to double; code 11
// is read as signed, as the plug-in reads it. Other types throw
// std::invalid_argument.
std::vector<double> ReadAsDoubles(const AttributeValueDa& value);
// The same into `out` (its old content replaced), keeping its capacity.
void ReadAsDoubles(const AttributeValueDa& value, std::vector<double>& out);
// The elements of a DT_DOUBLE value where they are (none for an empty or
// reserved value); other types throw std::invalid_argument.
std::span<const double> ViewDoubles(const AttributeValueDa& value);

}  // namespace psm::host
