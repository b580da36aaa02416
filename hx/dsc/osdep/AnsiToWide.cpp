/*
 * Converts code page bytes to UTF-16 through winapi::MultiByteToWideChar, first to count and then
 * to write. The allocating overload runs both passes over the same range, so its buffer holds the
 * counted units plus a zero. The locale name is resolved before the range is looked at, so an
 * unknown name throws even for empty input.
 */
#include "hx/dsc/osdep/AnsiToWide.h"

#include <new>

#include "hx/dsc/NumericCast.h"
#include "hx/dsc/SafeInteger.h"
#include "hx/dsc/osdep/CodePageID.h"
#include "hx/dsc/osdep/OSException.h"
#include "hx/dsc/osdep/winapi/CodePage.h"
#include "hx/dsc/osdep/winapi/Error.h"
#include "hx/dsc/osdep/winapi/Memory.h"

namespace hx::dsc::osdep {

namespace {

// A null at either end makes the range empty. A length beyond int32_t throws here instead of being
// truncated to the system call's int parameter.
int InputLength(const char* first, const char* last) {
  if (first == nullptr || last == nullptr) return 0;
  return NumericCast<int32_t>(static_cast<int64_t>(last - first));
}

}  // namespace

uint32_t AnsiToWideCount(const char* first, const char* last, const char* locale) {
  const uint32_t codePage = _GetCodePageID(locale);
  const int length = InputLength(first, last);
  if (length == 0) return 0;
  const int count = winapi::MultiByteToWideChar(codePage, 0, first, length, nullptr, 0);
  // 0 with last error 0: every byte was one the code page drops.
  if (count == 0 && winapi::GetLastError() != winapi::ERROR_SUCCESS) HX_DSC_THROW(WinError);
  return static_cast<uint32_t>(count);
}

uint32_t AnsiToWide(const char* first, const char* last, char16_t* out, uint32_t capacity,
                    const char* locale) {
  const uint32_t codePage = _GetCodePageID(locale);
  const int length = InputLength(first, last);
  if (length == 0) return 0;
  const int count = winapi::MultiByteToWideChar(codePage, 0, first, length, out,
                                                NumericCast<int32_t>(int64_t{capacity}));
  // 0 with last error 0: every byte was one the code page drops.
  if (count == 0 && winapi::GetLastError() != winapi::ERROR_SUCCESS) HX_DSC_THROW(WinError);
  return static_cast<uint32_t>(count);
}

TaskPtr<char16_t> AnsiToWide(const char* first, const char* last, const char* locale,
                             uint32_t* length) {
  const uint32_t count = AnsiToWideCount(first, last, locale);
  // Checked arithmetic keeps a large count from wrapping into a small allocation; 3 units need (3
  // + 1) * 2 = 8 bytes.
  SafeUInt32 bytes = count;
  bytes += 1u;
  bytes *= static_cast<uint32_t>(sizeof(char16_t));
  TaskPtr<char16_t> buffer(static_cast<char16_t*>(winapi::CoTaskMemAlloc(bytes)));
  if (!buffer) throw std::bad_alloc();
  // A count of 0 also arises when all bytes were dropped, such as a lone 0x81 in 1252; only the
  // zero is stored then.
  const uint32_t written = count == 0 ? 0 : AnsiToWide(first, last, buffer.get(), count, locale);
  buffer[written] = 0;
  if (length != nullptr) *length = written;
  return buffer;
}

}  // namespace hx::dsc::osdep
