/*
 * Builds, copies, reads and releases typed arrays held in AttributeValueDa records. The typed
 * makers pair a C++ element type with its type code and pass through MakeValue, which copies raw
 * bytes, while strings take their own path because they are assigned one by one. The readers share
 * ReadableCount, which decides whether a value has elements to read and rejects one of the wrong
 * type. Arrays come from the services object and must go back to it, and the reference counts of
 * DT_ID elements are handled separately from the array.
 */
#include "host/ValueHelpers.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "DataCache/WStringDa.h"
#include "host/HostServices.h"

namespace psm::host {

using namespace DataCache;

namespace {

// Counts in a value are signed 32-bit, so a size is tested before narrowing: 2147483647 passes,
// while 2147483648 throws instead of turning negative.
int32_t CheckedCount(size_t size) {
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("too many elements for one value");
  return static_cast<int32_t>(size);
}

// Sets nothing but the type; the other fields keep the defaults of a new value, so there is no
// array to free.
AttributeValueDa EmptyOf(uint32_t type) {
  AttributeValueDa value;
  value.type = type;
  return value;
}

// An array of `count` constructed elements from the services object.
void* AllocateArray(IHostServicesDa& services, uint32_t type, int32_t count) {
  void* data = services.Allocate(type, count);
  if (!data) throw std::bad_alloc();
  return data;
}

// Serves both string element types. The allocated elements are already constructed, so each text
// can be assigned to its slot directly.
template <class Source>
AttributeValueDa MakeStringValue(IHostServicesDa& services, std::span<const Source> texts) {
  const int32_t count = CheckedCount(texts.size());
  if (count == 0) return EmptyOf(DT_STRING);
  auto* strings = static_cast<WStringDa*>(AllocateArray(services, DT_STRING, count));
  try {
    for (int32_t i = 0; i < count; ++i) strings[i].Assign(texts[static_cast<size_t>(i)]);
  } catch (...) {
    // No value owns the array yet when an assignment throws, so it has to be freed here before the
    // exception goes on, or it would leak.
    services.Free(DT_STRING, strings);
    throw;
  }
  AttributeValueDa value;
  value.data = strings;
  value.type = DT_STRING;
  value.count = count;
  return value;
}

// The elements of a value of type `type`, or none; see the header.
int32_t ReadableCount(const AttributeValueDa& value, uint32_t type) {
  // The order of these tests matters. A reserved or DT_UNKNOWN value reads as empty whatever
  // reader asks, but the type is compared before the count, so a DT_LONG value with count 0 still
  // throws when read as DT_DOUBLE.
  if (value.flags & kValueReserved) return 0;
  if (value.type == DT_UNKNOWN) return 0;
  if (value.type != type) throw std::invalid_argument("value of another data type");
  if (value.count <= 0) return 0;
  if (!value.data) throw std::invalid_argument("value without array");
  return value.count;
}

// T must be the element type that belongs to the type code, since the array is reinterpreted
// without a further check. With a count of 0 the range is empty and nothing is dereferenced, even
// if the pointer is null.
template <class T>
std::vector<T> ReadPlain(const AttributeValueDa& value, uint32_t type) {
  const int32_t count = ReadableCount(value, type);
  const T* data = static_cast<const T*>(value.data);
  return std::vector<T>(data, data + count);
}

// Converts each element to double while assigning. Integers of 64 bits beyond 2^53 in magnitude
// may be rounded, because a double holds 53 significant bits.
template <class T>
void ConvertInto(std::vector<double>& out, const void* data, int32_t count) {
  const T* elements = static_cast<const T*>(data);
  out.assign(elements, elements + count);
}

}  // namespace

AttributeValueDa MakeValue(IHostServicesDa& services, uint32_t type, const void* elements,
                           int32_t count) {
  if (count < 0) throw std::invalid_argument("negative element count");
  // Tested before the source pointer and the type, so an empty span, whose data pointer may be
  // null, gives an empty value rather than an exception.
  if (count == 0) return EmptyOf(type);
  if (!elements) throw std::invalid_argument("no elements to copy");
  const uint32_t size = HostServices::ElementSize(type);
  if (size == 0) throw std::invalid_argument("data type without elements");
  // Strings are not copied as raw bytes. The views only point into the source strings, which must
  // stay unchanged until MakeStrings has assigned their text to the new elements.
  if (type == DT_STRING) {
    std::vector<std::u16string_view> texts;
    texts.reserve(static_cast<size_t>(count));
    const auto* strings = static_cast<const WStringDa*>(elements);
    for (int32_t i = 0; i < count; ++i) texts.push_back(strings[i].View());
    return MakeStrings(services, texts);
  }
  void* data = AllocateArray(services, type, count);
  // The source must hold count times size bytes: 3 elements of 8 bytes copy 24.
  std::memcpy(data, elements, static_cast<size_t>(count) * size);
  AttributeValueDa value;
  value.data = data;
  value.type = type;
  value.count = count;
  return value;
}

// Like the typed makers below, fixes the type code that matches the span's element type, so
// MakeValue reads as many bytes as the span holds. The size is checked before anything is
// allocated.
AttributeValueDa MakeBytes(IHostServicesDa& s, std::span<const uint8_t> v) {
  return MakeValue(s, DT_BYTE, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeSBytes(IHostServicesDa& s, std::span<const int8_t> v) {
  return MakeValue(s, DT_SBYTE, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeShorts(IHostServicesDa& s, std::span<const int16_t> v) {
  return MakeValue(s, DT_SHORT, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeUShorts(IHostServicesDa& s, std::span<const uint16_t> v) {
  return MakeValue(s, DT_USHORT, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeLongs(IHostServicesDa& s, std::span<const int32_t> v) {
  return MakeValue(s, DT_LONG, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeULongs(IHostServicesDa& s, std::span<const uint32_t> v) {
  return MakeValue(s, DT_ULONG, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeLongLongs(IHostServicesDa& s, std::span<const int64_t> v) {
  return MakeValue(s, DT_LONGLONG, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeULongLongs(IHostServicesDa& s, std::span<const uint64_t> v) {
  return MakeValue(s, DT_ULONGLONG, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeFloats(IHostServicesDa& s, std::span<const float> v) {
  return MakeValue(s, DT_FLOAT, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeDoubles(IHostServicesDa& s, std::span<const double> v) {
  return MakeValue(s, DT_DOUBLE, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeDates(IHostServicesDa& s, std::span<const TimeStamp128Da> v) {
  return MakeValue(s, DT_DATE, v.data(), CheckedCount(v.size()));
}
AttributeValueDa MakeStrings(IHostServicesDa& s, std::span<const std::u16string_view> v) {
  return MakeStringValue(s, v);
}
AttributeValueDa MakeStrings(IHostServicesDa& s, std::span<const std::u16string> v) {
  return MakeStringValue(s, v);
}
AttributeValueDa MakeIds(IHostServicesDa& s, std::span<IUnknownDa* const> v) {
  // Handles are copied as raw 8-byte pointers, so a build with another pointer size stops here.
  static_assert(sizeof(IUnknownDa*) == 8);
  return MakeValue(s, DT_ID, v.data(), CheckedCount(v.size()));
}

// Flags are not carried over: a copy of a borrowed value has its own array, which ReleaseValue
// will free. A reserved source gives a default value without looking at its array, while an empty
// one keeps its type.
AttributeValueDa CopyValue(IHostServicesDa& services, const AttributeValueDa& value) {
  if (value.flags & kValueReserved) return AttributeValueDa();
  if (value.count <= 0 || !value.data) return EmptyOf(value.type);
  return MakeValue(services, value.type, value.data, value.count);
}

// For DT_ID values that own references, ReleaseReferences must run first, since the handles are
// lost with the array. Resetting the value makes a second call harmless, as there is no pointer
// left to free.
void ReleaseValue(IHostServicesDa& services, AttributeValueDa& value) noexcept {
  if (value.data && !(value.flags & kValueBorrowed)) {
    const uint32_t type = value.type;
    services.Free(type, value.data);
  }
  value = AttributeValueDa();
}

// A handle that occurs twice in the array gains two references, which matches ReleaseReferences,
// where each slot gives back one.
void AddReferences(const AttributeValueDa& value) noexcept {
  if (value.type != DT_ID || (value.flags & kValueReserved) || !value.data) return;
  auto* const* handles = static_cast<IUnknownDa* const*>(value.data);
  for (int32_t i = 0; i < value.count; ++i)
    if (handles[i]) handles[i]->AddRef();
}

void ReleaseReferences(AttributeValueDa& value) noexcept {
  if (value.type != DT_ID || (value.flags & kValueReserved) || !value.data) return;
  auto** handles = static_cast<IUnknownDa**>(value.data);
  for (int32_t i = 0; i < value.count; ++i)
    if (IUnknownDa* handle = handles[i]) {
      // The slot is cleared before the release, so a repeated pass finds null there and does not
      // release the same reference again.
      handles[i] = nullptr;
      handle->Release();
    }
}

std::vector<uint8_t> ReadBytes(const AttributeValueDa& v) {
  return ReadPlain<uint8_t>(v, DT_BYTE);
}
std::vector<int8_t> ReadSBytes(const AttributeValueDa& v) {
  return ReadPlain<int8_t>(v, DT_SBYTE);
}
std::vector<int16_t> ReadShorts(const AttributeValueDa& v) {
  return ReadPlain<int16_t>(v, DT_SHORT);
}
std::vector<uint16_t> ReadUShorts(const AttributeValueDa& v) {
  return ReadPlain<uint16_t>(v, DT_USHORT);
}
std::vector<int32_t> ReadLongs(const AttributeValueDa& v) {
  return ReadPlain<int32_t>(v, DT_LONG);
}
std::vector<uint32_t> ReadULongs(const AttributeValueDa& v) {
  return ReadPlain<uint32_t>(v, DT_ULONG);
}
std::vector<int64_t> ReadLongLongs(const AttributeValueDa& v) {
  return ReadPlain<int64_t>(v, DT_LONGLONG);
}
std::vector<uint64_t> ReadULongLongs(const AttributeValueDa& v) {
  return ReadPlain<uint64_t>(v, DT_ULONGLONG);
}
std::vector<float> ReadFloats(const AttributeValueDa& v) {
  return ReadPlain<float>(v, DT_FLOAT);
}
std::vector<double> ReadDoubles(const AttributeValueDa& v) {
  return ReadPlain<double>(v, DT_DOUBLE);
}
std::vector<TimeStamp128Da> ReadDates(const AttributeValueDa& v) {
  return ReadPlain<TimeStamp128Da>(v, DT_DATE);
}
// The returned pointers carry no reference of their own; they stay usable only while something
// else keeps the objects alive.
std::vector<IUnknownDa*> ReadIds(const AttributeValueDa& v) {
  return ReadPlain<IUnknownDa*>(v, DT_ID);
}

// Each text is copied into a string of its own, so the result outlives the value's array.
std::vector<std::u16string> ReadStrings(const AttributeValueDa& value) {
  const int32_t count = ReadableCount(value, DT_STRING);
  const auto* strings = static_cast<const WStringDa*>(value.data);
  std::vector<std::u16string> texts;
  texts.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) texts.emplace_back(strings[i].View());
  return texts;
}

// Nothing is copied: the span points into the value's array and must not be used after that array
// is released.
std::span<const double> ViewDoubles(const AttributeValueDa& value) {
  const int32_t count = ReadableCount(value, DT_DOUBLE);
  return {static_cast<const double*>(value.data), static_cast<size_t>(count)};
}

std::vector<double> ReadAsDoubles(const AttributeValueDa& value) {
  std::vector<double> out;
  ReadAsDoubles(value, out);
  return out;
}

void ReadAsDoubles(const AttributeValueDa& value, std::vector<double>& out) {
  // Clearing comes first, so the output is empty after an early return or a type error, not left
  // with old numbers. The vector's capacity survives.
  out.clear();
  if ((value.flags & kValueReserved) || value.type == DT_UNKNOWN) return;
  // Non-numeric types are turned away here, even with no elements, because the ReadableCount call
  // below is given the value's own type and so cannot notice a mismatch.
  switch (value.type) {
    case DT_BYTE:
    case DT_SHORT:
    case DT_LONG:
    case DT_LONGLONG:
    case DT_FLOAT:
    case DT_DOUBLE:
    case DT_ULONGLONG:
    case DT_ULONG:
    case DT_USHORT:
    case DT_SBYTE:
      break;
    default:
      throw std::invalid_argument("value of a type that is not a number");
  }
  const int32_t count = ReadableCount(value, value.type);
  switch (value.type) {
    case DT_BYTE:
      ConvertInto<uint8_t>(out, value.data, count);
      break;
    case DT_SHORT:
      ConvertInto<int16_t>(out, value.data, count);
      break;
    case DT_LONG:
      ConvertInto<int32_t>(out, value.data, count);
      break;
    // Both 64-bit types go through int64_t, so an element with all bits set becomes -1.0.
    case DT_LONGLONG:
    case DT_ULONGLONG:
      ConvertInto<int64_t>(out, value.data, count);
      break;
    case DT_FLOAT:
      ConvertInto<float>(out, value.data, count);
      break;
    case DT_DOUBLE:
      ConvertInto<double>(out, value.data, count);
      break;
    case DT_ULONG:
      ConvertInto<uint32_t>(out, value.data, count);
      break;
    case DT_USHORT:
      ConvertInto<uint16_t>(out, value.data, count);
      break;
    case DT_SBYTE:
      ConvertInto<int8_t>(out, value.data, count);
      break;
  }
}

}  // namespace psm::host
