/*
 * Converts UTF-16 to code page bytes through winapi::WideCharToMultiByte, with a counting call
 * followed by a writing call. The allocating function passes the count on as the capacity of the
 * second call and keeps one extra byte for the zero. An unknown locale name throws even when the
 * range is empty, because it is resolved first.
 */
#include "hx/dsc/osdep/WideToAnsi.h"

#include <new>

#include "hx/dsc/NumericCast.h"
#include "hx/dsc/SafeInteger.h"
#include "hx/dsc/osdep/CodePageID.h"
#include "hx/dsc/osdep/OSException.h"
#include "hx/dsc/osdep/winapi/CodePage.h"
#include "hx/dsc/osdep/winapi/Memory.h"

namespace hx::dsc::osdep {

namespace {

// A null end means an empty range; a length that does not fit the int parameter throws before the
// system call.
int InputLength(const char16_t* first, const char16_t* last) {
  if (first == nullptr || last == nullptr) return 0;
  return NumericCast<int32_t>(static_cast<int64_t>(last - first));
}

}  // namespace

uint32_t WideToAnsiCount(const char16_t* first, const char16_t* last, const char* locale) {
  const uint32_t codePage = _GetCodePageID(locale);
  const int length = InputLength(first, last);
  if (length == 0) return 0;
  const int count =
      winapi::WideCharToMultiByte(codePage, 0, first, length, nullptr, 0, nullptr, nullptr);
  // Zero needs no look at the last error here: a unit the code page lacks still yields a default
  // character, so non-empty input gives 0 only on failure.
  if (count == 0) HX_DSC_THROW(WinError);
  return static_cast<uint32_t>(count);
}

uint32_t WideToAnsi(const char16_t* first, const char16_t* last, char* out, uint32_t capacity,
                    const char* locale) {
  const uint32_t codePage = _GetCodePageID(locale);
  const int length = InputLength(first, last);
  if (length == 0) return 0;
  const int count = winapi::WideCharToMultiByte(
      codePage, 0, first, length, out, NumericCast<int32_t>(int64_t{capacity}), nullptr, nullptr);
  if (count == 0) HX_DSC_THROW(WinError);
  return static_cast<uint32_t>(count);
}

TaskPtr<char> WideToAnsi(const char16_t* first, const char16_t* last, const char* locale,
                         uint32_t* length) {
  const uint32_t count = WideToAnsiCount(first, last, locale);
  // The count is in bytes, not units: in cp932 the single unit U+3042 takes 2 bytes, so 3 are
  // allocated.
  SafeUInt32 bytes = count;
  bytes += 1u;
  TaskPtr<char> buffer(static_cast<char*>(winapi::CoTaskMemAlloc(bytes)));
  if (!buffer) throw std::bad_alloc();
  const uint32_t written = count == 0 ? 0 : WideToAnsi(first, last, buffer.get(), count, locale);
  buffer[written] = 0;
  if (length != nullptr) *length = written;
  return buffer;
}

}  // namespace hx::dsc::osdep
