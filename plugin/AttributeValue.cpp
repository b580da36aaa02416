/*
 * Implements a typed value array whose memory comes from the host services object and goes back
 * there under the same type code. New content is normally allocated and filled under a guard
 * first, and only then is the old array released and the new one installed. The flags record
 * whether the array is borrowed, and so must not be freed, or reserved, and so is still being
 * filled. A reservation runs from Reserve to CommitReserved or AbortReserved; in between, the
 * setters do nothing and the range operations throw. The readers at the end either demand an exact
 * type or convert between number types.
 */
#include "plugin/AttributeValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "DataCache/Errors.h"
#include "plugin/DataTypes.h"
#include "plugin/HostServices.h"

namespace DataCache {

namespace {

using hx::dsc::WString;

// An array from the host services object, given back unless released.
class HostArray {
 public:
  // A null allocation leaves the guard false, and callers react differently: SetArray empties the
  // value, Reserve returns null and keeps the old content, GetRange throws eErrNoMemory.
  HostArray(uint32_t type, int32_t count)
      : type_(type), data_(plugin::AllocateArray(type, count)) {}
  // A destructor is implicitly noexcept, so a host code leaving it would end the process.
  ~HostArray() {
    if (!data_) return;
    try {
      plugin::FreeArray(type_, data_);
    } catch (cErrCodeDa) {
      // Allocated through the same object moments ago: it is still stored.
    }
  }
  // A copy would hand the same array back twice.
  HostArray(const HostArray&) = delete;
  HostArray& operator=(const HostArray&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  char* Bytes() const { return static_cast<char*>(data_); }
  // Passes ownership to the caller; the null left behind keeps the destructor from freeing the
  // array.
  void* Release() { return std::exchange(data_, nullptr); }

 private:
  uint32_t type_;
  void* data_;
};

// Codes SetArray takes (DT_UNKNOWN only releases).
bool SetArrayAccepts(uint32_t type) {
  // Takes codes 0 to 14 except 10; a code of 15 or more is refused.
  return type <= DT_SBYTE && type != DT_BLOB;
}

// Copies n elements; strings by assignment into constructed elements, every
// other type by bytes. Overlapping ranges are fine.
void CopyElements(uint32_t type, void* to, const void* from, int32_t n) {
  // Tested before the type, so copying nothing succeeds even for a type without element size or
  // with null pointers.
  if (n <= 0 || to == from) return;
  const uint32_t size = ElementSize(type);
  if (size == 0) throw eErrNoElementSize;
  if (!to || !from) throw eErrNullData;
  // Interface pointers (DT_ID) also take this path: the pointer bytes are copied and no AddRef
  // happens here.
  if (type != DT_STRING) {
    std::memmove(to, from, static_cast<size_t>(n) * size);
    return;
  }
  auto* target = static_cast<WString*>(to);
  const auto* source = static_cast<const WString*>(from);
  // The direction makes sure an overlapping source element is read before it is overwritten.
  // Moving elements 0 to 2 up by one runs from the end: [3]=[2], [2]=[1], [1]=[0]; ascending order
  // would spread [0] over all of them.
  if (target < source) {
    for (int32_t i = 0; i < n; ++i) target[i] = source[i];
  } else {
    for (int32_t i = n; i-- > 0;) target[i] = source[i];
  }
}

// Runs f; a string that cannot get its block becomes the host code `code`.
template <class F>
void TranslateBadAlloc(F&& f, cErrCodeDa code) {
  // Other exceptions, such as the host codes thrown by CopyElements, pass through unchanged.
  try {
    f();
  } catch (const std::bad_alloc&) {
    throw code;
  }
}

constexpr double kTwo63 = 9223372036854775808.0;

// Both limits are exclusive because the fraction is dropped: 2147483647.9 gives 2147483647 and
// -2147483648.9 gives -2147483648. The test is written negated because comparisons with NaN are
// false, and converting an out-of-range double would be undefined.
int32_t TruncateToLong(double d) {
  // Out of range, NaN included, gives the most negative value.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

uint32_t TruncateToULong(double d) {
  if (!(std::fabs(d) < kTwo63)) return 0;  // NaN, infinities, |d| >= 2^63
  // Going through int64_t keeps the low 32 bits and gives negatives a defined result: -1.5 becomes
  // 4294967295, and 4294967298.0 becomes 2.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

}  // namespace

// The base must start empty, since Assign looks at this value's flags and releases its old
// content. A borrowed source becomes an owned copy; if the allocation gives null, the copy is
// empty and nothing is thrown.
AttributeValue::AttributeValue(const AttributeValue& other) : AttributeValueDa() {
  Assign(other);
}

// The flags travel with the pointer, so a borrowed array stays borrowed. Init then makes `other`
// forget the array without freeing it.
AttributeValue::AttributeValue(AttributeValue&& other) noexcept : AttributeValueDa(other) {
  other.Init();
}

AttributeValue::AttributeValue(uint32_t newType, int32_t n, void* array, bool take)
    : AttributeValueDa() {
  Adopt(newType, n, array, take);
}

AttributeValue::~AttributeValue() {
  ReleaseNoThrow();
}

AttributeValue& AttributeValue::operator=(const AttributeValue& other) {
  Assign(other);
  return *this;
}

// `old` takes the present content and leaves this value empty, so the swap leaves `other` empty
// too; the old array is freed when `old` goes out of scope.
AttributeValue& AttributeValue::operator=(AttributeValue&& other) noexcept {
  if (this != &other) {
    AttributeValue old(std::move(*this));
    Swap(other);
  }
  return *this;
}

// Frees nothing: an owned array must have been passed on before this call.
void AttributeValue::Init() {
  data = nullptr;
  flags = 0;
  type = 0;
  count = 0;
}

// The fields are cleared before the array is freed, so a throwing FreeArray cannot leave a pointer
// that would be freed again. A borrowed array is merely forgotten. The reserved flag survives, so
// callers that end a reservation clear it themselves.
void AttributeValue::Release() {
  // Plain member access throughout: the fields are 4-byte packed, and a
  // reference to `data` would be misaligned in arrays of values.
  void* const array = data;
  const uint32_t arrayType = type;
  data = nullptr;
  type = 0;
  count = 0;
  if (flags & kValueBorrowed) {
    flags &= ~kValueBorrowed;
    return;
  }
  if (array) plugin::FreeArray(arrayType, array);
}

void AttributeValue::ReleaseNoThrow() noexcept {
  try {
    Release();
  } catch (cErrCodeDa) {
    // Only without a host services object, which no owned array can come from.
  }
}

// A reserved value is left alone, because someone may still be writing through the pointer Reserve
// returned.
void AttributeValue::Clear() {
  if (!IsReserved()) Release();
}

// A reserved target or a refused type leaves the value unchanged without an error. A host code
// thrown while copying also leaves the old content, since Release comes later.
void AttributeValue::SetArray(uint32_t newType, const void* source, int32_t n) {
  if (IsReserved() || !SetArrayAccepts(newType)) return;
  if (newType == DT_UNKNOWN) {
    Release();
    return;
  }
  // Keeps the type with no elements, unlike the null source below, which leaves the value without
  // a type.
  if (n <= 0) {
    Release();
    type = newType;
    return;
  }
  if (!source) {
    Release();
    return;
  }
  // The copy is made before the old content goes, so a source inside this
  // value's own array is safe.
  HostArray fresh(newType, n);
  if (fresh) {
    try {
      CopyElements(newType, fresh.Bytes(), source, n);
    } catch (const std::bad_alloc&) {
      // Running out of memory for a string empties the value instead of throwing; `fresh` gives
      // its partly filled array back on return.
      Release();
      return;
    }
  }
  Release();
  if (!fresh) return;
  data = fresh.Release();
  type = newType;
  count = n;
}

// The address of the parameter suffices because SetArray copies before returning. In these setters
// the type code must match the argument's type, as it decides how many bytes are read.
void AttributeValue::SetShort(int16_t v) {
  SetArray(DT_SHORT, &v, 1);
}
void AttributeValue::SetLong(int32_t v) {
  SetArray(DT_LONG, &v, 1);
}
void AttributeValue::SetDouble(double v) {
  SetArray(DT_DOUBLE, &v, 1);
}
void AttributeValue::SetDate(const TimeStamp128Da& v) {
  SetArray(DT_DATE, &v, 1);
}
// The element is the pointer itself, hence its address is passed; the reference count is not
// raised here.
void AttributeValue::SetId(IUnknownDa* v) {
  SetArray(DT_ID, &v, 1);
}
void AttributeValue::SetString(const WString& v) {
  SetArray(DT_STRING, &v, 1);
}

// Returns null with the old content intact when already reserved, when n is below 1 or when the
// allocation gives null. Otherwise the caller fills the returned array and then commits or aborts.
void* AttributeValue::Reserve(uint32_t newType, int32_t n) {
  if (IsReserved() || n < 1) return nullptr;
  HostArray fresh(newType, n);
  if (!fresh) return nullptr;
  Release();
  flags |= kValueReserved;
  data = fresh.Release();
  type = newType;
  count = n;
  return data;
}

// The count can shrink but not grow: after reserving 10, committing 7 leaves 7, 12 leaves 10 and
// -1 leaves 0. The array itself is not reallocated.
void AttributeValue::CommitReserved(int32_t n) {
  if (!IsReserved()) return;
  count = std::clamp(n, 0, count);
  flags &= ~kValueReserved;
}

void AttributeValue::AbortReserved() {
  if (!IsReserved()) return;
  Release();
  flags &= ~kValueReserved;
}

// Changes the count and not the array: with 5 elements, 3 leaves 3, 9 leaves 5 and -1 leaves 0.
void AttributeValue::Truncate(int32_t n) {
  if (IsReserved()) throw eErrInvalidArgument;
  if (n < count) count = std::max(n, 0);
}

// The flags change sides together with the pointers, so each array keeps its owned or borrowed
// status.
void AttributeValue::Swap(AttributeValue& other) noexcept {
  const AttributeValueDa mine = *this;  // copied field by field, never by reference
  static_cast<AttributeValueDa&>(*this) = other;
  static_cast<AttributeValueDa&>(other) = mine;
}

void AttributeValue::Assign(const AttributeValue& other) {
  if (&other == this || IsReserved()) return;
  const uint32_t otherType = other.GetType();
  if (!SetArrayAccepts(otherType)) {
    // Nothing of such a type can be copied; the old content still goes.
    Release();
    return;
  }
  SetArray(otherType, other.GetData(), std::max(other.GetCount(), 0));
}

// With `take`, the array must have come from the host's Allocate under newType, because it will be
// freed with that type. Without it, the array is only copied and stays the caller's.
void AttributeValue::Adopt(uint32_t newType, int32_t n, void* array, bool take) {
  if (!take) {
    SetArray(newType, array, n);
    return;
  }
  Release();
  // Needed because Release leaves the reserved flag standing.
  flags = 0;
  type = newType;
  if (n < 1) {
    // Ours now, but a value without elements keeps no array.
    if (array) plugin::FreeArray(newType, array);
    return;
  }
  data = array;
  count = n;
}

// The array must stay alive for as long as this value refers to it; Release will drop the pointer
// without freeing it.
void AttributeValue::Borrow(uint32_t newType, int32_t n, void* array) {
  Release();
  flags = kValueBorrowed;
  data = array;
  type = newType;
  count = std::max(n, 0);
}

// The index is not checked here, so the range is the caller's duty. With an element size of 4,
// index 3 gives data + 12.
void* AttributeValue::ElementAddress(int32_t i) const {
  const uint32_t size = ElementSize(GetType());
  if (size == 0) throw eErrNoElementSize;
  return static_cast<char*>(data) + static_cast<ptrdiff_t>(i) * size;
}

void AttributeValue::GetRange(int32_t start, int32_t n, AttributeValue& out) const {
  if (&out == this || IsReserved()) throw eErrInvalidArgument;
  if (start < 0 || start > count) throw eErrIndex;
  // Clips the request to what exists: with 10 elements, start 8 and n 5 give 2. A start equal to
  // the count is allowed and yields an empty result.
  const int32_t m = std::min(n, count - start);
  if (m <= 0) {
    out.Clear();
    return;
  }
  const uint32_t size = ElementSize(type);
  if (size == 0) throw eErrNoElementSize;
  if (!data) throw eErrNullData;
  HostArray fresh(type, m);
  if (!fresh) throw eErrNoMemory;
  TranslateBadAlloc(
      [&] {
        CopyElements(type, fresh.Bytes(), static_cast<const char*>(data) + size_t{size} * start, m);
      },
      eErrNoMemory);
  // `out` is touched only once the copy is complete, so a failure above leaves it as it was.
  AttributeValue part;
  part.data = fresh.Release();
  part.type = type;
  part.count = m;
  out.Swap(part);  // what `out` held goes with `part`
}

// Overwrites from `start` on and grows the value if needed. A start equal to the count appends;
// anything beyond would leave a gap and throws eErrIndex.
void AttributeValue::SetRange(int32_t start, const AttributeValue& source) {
  if (&source == this || IsReserved()) throw eErrInvalidArgument;
  if (start < 0 || start > count) throw eErrIndex;
  const int32_t k = source.GetCount();
  if (k < 1) return;
  const uint32_t sourceType = source.GetType();
  // An empty value has no elements to conflict with and takes on the source's type when it grows.
  if (count > 0 && type != sourceType) throw eErrTypeMismatch;
  const uint32_t size = ElementSize(sourceType);
  if (size == 0) throw eErrNoElementSize;
  // In 64 bits: start + k can pass the largest count.
  const int64_t end = int64_t{start} + k;
  if (end > INT32_MAX) throw eErrNoMemory;

  // Fits in the present array, which is written in place; if that array is borrowed, its owner
  // sees the change.
  if (end <= count) {
    TranslateBadAlloc(
        [&] {
          CopyElements(type, static_cast<char*>(data) + size_t{size} * start, source.data, k);
        },
        eErrNoMemory);
    return;
  }
  AttributeValue grown;
  char* const bytes = static_cast<char*>(grown.Reserve(sourceType, static_cast<int32_t>(end)));
  if (!bytes) throw eErrNoMemory;
  // Ends the reservation before the swap; otherwise this value would take over the reserved flag
  // and refuse later changes.
  grown.CommitReserved(static_cast<int32_t>(end));
  TranslateBadAlloc(
      [&] {
        // Only elements before `start` are kept, as the growing write covers the rest: 5 elements,
        // start 4 and 3 new ones give 4 old plus 3 new, 7 in all.
        CopyElements(sourceType, bytes, data, start);
        CopyElements(sourceType, bytes + size_t{size} * start, source.data, k);
      },
      eErrNoMemory);
  Swap(grown);  // the old content goes with `grown`
}

// Demands the exact type without conversion. The reference points into this value's array, so it
// must not outlive that array.
template <class T>
const T& AttributeValue::TypedFirst(uint32_t wanted) const {
  if (GetType() != wanted) throw eErrTypeMismatch;
  if (count <= 0) throw eErrIndex;
  if (!data) throw eErrNullData;
  return *static_cast<const T*>(data);
}

WString AttributeValue::GetString() const {
  return TypedFirst<WString>(DT_STRING);
}

TimeStamp128 AttributeValue::GetDate() const {
  return TypedFirst<TimeStamp128>(DT_DATE);
}

// Hands out the stored pointer without AddRef.
IUnknownDa* AttributeValue::GetId() const {
  return TypedFirst<IUnknownDa*>(DT_ID);
}

// The element size is not tested here; the callers' switch rejects types that are not numbers with
// eErrTypeMismatch.
const void* AttributeValue::NumberElement(int32_t i) const {
  if (i < 0 || i >= GetCount()) throw eErrIndex;
  if (!data) throw eErrBadRequest;
  const uint32_t size = ElementSize(type);
  return static_cast<const char*>(data) + static_cast<size_t>(i) * size;
}

// 64-bit integers above 2^53 in magnitude may be rounded, since a double cannot hold them all.
double AttributeValue::AsDouble(int32_t i) const {
  const void* e = NumberElement(i);
  switch (type) {
    case DT_BYTE:
      return *static_cast<const uint8_t*>(e);
    case DT_SHORT:
      return *static_cast<const int16_t*>(e);
    case DT_LONG:
      return *static_cast<const int32_t*>(e);
    case DT_LONGLONG:
    case DT_ULONGLONG:
      return static_cast<double>(*static_cast<const int64_t*>(e));
    case DT_FLOAT:
      return *static_cast<const float*>(e);
    case DT_DOUBLE:
      return *static_cast<const double*>(e);
    case DT_ULONG:
      return *static_cast<const uint32_t*>(e);
    case DT_USHORT:
      return *static_cast<const uint16_t*>(e);
    case DT_SBYTE:
      return *static_cast<const int8_t*>(e);
    default:
      throw eErrTypeMismatch;
  }
}

// Wide integers keep their low 32 bits, while floating values out of range give INT32_MIN:
// 3000000000 becomes -1294967296 from DT_ULONG but -2147483648 from DT_DOUBLE.
int32_t AttributeValue::AsLong(int32_t i) const {
  const void* e = NumberElement(i);
  switch (type) {
    case DT_BYTE:
      return *static_cast<const uint8_t*>(e);
    case DT_SHORT:
      return *static_cast<const int16_t*>(e);
    case DT_LONG:
      return *static_cast<const int32_t*>(e);
    case DT_LONGLONG:
    case DT_ULONGLONG:
      return static_cast<int32_t>(*static_cast<const int64_t*>(e));
    case DT_FLOAT:
      return TruncateToLong(*static_cast<const float*>(e));
    case DT_DOUBLE:
      return TruncateToLong(*static_cast<const double*>(e));
    case DT_ULONG:
      return static_cast<int32_t>(*static_cast<const uint32_t*>(e));
    case DT_USHORT:
      return *static_cast<const uint16_t*>(e);
    case DT_SBYTE:
      return *static_cast<const int8_t*>(e);
    default:
      throw eErrTypeMismatch;
  }
}

// Negative integers wrap modulo 2^32, so a DT_SHORT of -1 reads as 4294967295. Floating values
// wrap likewise below 2^63 in magnitude and give 0 from there on.
uint32_t AttributeValue::AsULong(int32_t i) const {
  const void* e = NumberElement(i);
  switch (type) {
    case DT_BYTE:
      return *static_cast<const uint8_t*>(e);
    case DT_SHORT:
      return static_cast<uint32_t>(int32_t{*static_cast<const int16_t*>(e)});
    case DT_LONG:
      return static_cast<uint32_t>(*static_cast<const int32_t*>(e));
    case DT_LONGLONG:
    case DT_ULONGLONG:
      return static_cast<uint32_t>(*static_cast<const uint64_t*>(e));
    case DT_FLOAT:
      return TruncateToULong(*static_cast<const float*>(e));
    case DT_DOUBLE:
      return TruncateToULong(*static_cast<const double*>(e));
    case DT_ULONG:
      return *static_cast<const uint32_t*>(e);
    case DT_USHORT:
      return *static_cast<const uint16_t*>(e);
    case DT_SBYTE:
      return static_cast<uint32_t>(int32_t{*static_cast<const int8_t*>(e)});
    default:
      throw eErrTypeMismatch;
  }
}

}  // namespace DataCache
