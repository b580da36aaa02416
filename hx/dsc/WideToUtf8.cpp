/*
 * Encodes UTF-16 units one at a time as UTF-8, without joining surrogate pairs. WideToUtf8
 * measures the whole text, allocates that size plus a zero, and has ConvertToUtf8 fill it; both
 * passes must see the same text. CountUtf8Bytes is a separate measure that stops at a byte limit.
 */
#include "hx/dsc/WideToUtf8.h"

#include <new>

#include "hx/dsc/ExceptionBase.h"
#include "hx/dsc/NumericCast.h"
#include "hx/dsc/SafeInteger.h"
#include "hx/dsc/osdep/winapi/Utf8Encode.h"

namespace hx::dsc {

namespace {

// Each unit by itself: a surrogate takes three bytes like any unit from
// 0x800 on.
uint32_t BytesOf(char16_t unit) {
  return osdep::winapi::Utf8Length(unit);
}

}  // namespace

uint32_t CountUtf8Bytes(const char16_t* first, const char16_t* last, uint32_t limit) {
  if (first == nullptr || last == nullptr) return 0;
  uint64_t count = 0;
  for (const char16_t* p = first; p < last; ++p) {
    const uint32_t bytes = BytesOf(*p);
    // Stops at the first unit that does not fit whole, even if a later, shorter one would: two
    // three-byte units under a limit of 4 give 3. The 64-bit sum cannot wrap near the largest
    // limit.
    if (count + bytes > limit) break;
    count += bytes;
  }
  return static_cast<uint32_t>(count);
}

uint32_t ConvertToUtf8(const char16_t*& cursor, const char16_t* last, char* outFirst,
                       char* outLast) {
  if (outFirst == nullptr || outFirst > outLast) HX_DSC_THROW(exception::InvalidArgument);
  char* out = outFirst;
  if (cursor == nullptr || last == nullptr) return 0;
  while (cursor < last) {
    const char16_t unit = *cursor;
    const uint32_t bytes = BytesOf(unit);
    // Checked before anything of the unit is written, so on overflow the output ends on a whole
    // sequence and the cursor stays at the unit not yet encoded.
    if (static_cast<size_t>(outLast - out) < bytes) HX_DSC_THROW(exception::BufferOverflow);
    out = osdep::winapi::EncodeUtf8(unit, out);
    ++cursor;
  }
  return static_cast<uint32_t>(out - outFirst);
}

TaskPtr<char> WideToUtf8(const char16_t* first, const char16_t* last, uint32_t* length) {
  // The full size, so that a text past 32 bits throws instead of being cut.
  uint64_t full = 0;
  if (first != nullptr && last != nullptr) {
    for (const char16_t* p = first; p < last; ++p) full += BytesOf(*p);
  }
  const uint32_t count = NumericCast<uint32_t>(full);
  SafeUInt32 bytes = count;
  bytes += 1u;
  TaskPtr<char> buffer(static_cast<char*>(osdep::winapi::CoTaskMemAlloc(bytes)));
  if (!buffer) throw std::bad_alloc();
  uint32_t written = 0;
  if (count != 0) {
    const char16_t* cursor = first;
    written = ConvertToUtf8(cursor, last, buffer.get(), buffer.get() + count);
  }
  buffer[written] = 0;
  if (length != nullptr) *length = written;
  return buffer;
}

}  // namespace hx::dsc
