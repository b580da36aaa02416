/*
 * Builds exceptions from system error numbers. WinError takes the number, by default the thread's
 * last error, hands it to OSException for storage and then replaces the placeholder message with
 * the system's text from MessageOf. The portable code is not stored but worked out from the number
 * on request.
 */
#include "hx/dsc/osdep/OSException.h"

#include "hx/dsc/osdep/winapi/Error.h"

namespace hx::dsc::osdep {

namespace {

constexpr const char* kUnknownError = "Unknown error";

}  // namespace

OSException::OSException() : message_(kUnknownError) {}

OSException::OSException(uint32_t osCode, const char* message)
    : message_(message), osCode_(osCode) {}

uint32_t OSException::GetPortableCode() const noexcept {
  return 42;
}

// The last error is read as the delegated argument, before building the message makes further
// system calls that could overwrite it.
WinError::WinError() : WinError(winapi::GetLastError()) {}

WinError::WinError(uint32_t error) : OSException(error, kUnknownError) {
  SetMessage(MessageOf(error));
}

uint32_t WinError::GetPortableCode() const noexcept {
  return PortableCodeOf(GetOSCode());
}

// Negative codes are carried as their unsigned 32-bit pattern, so -508 is returned as 0xFFFFFE04.
// The default equals the fixed code of OSException.
uint32_t WinError::PortableCodeOf(uint32_t error) noexcept {
  switch (error) {
    case 0:
      return 0;
    case 2:
    case 3:
    case 15:
      return 7;
    case 4:
      return 11;
    case 5:
      return 0x80070005u;
    case 6:
    case 87:
      return 1;
    case 8:
    case 14:
      return 2;
    case 11:
      return 23;
    case 16:
    case 19:
    case 32:
    case 33:
      return 8;
    case 20:
      return 37;
    case 23:
      return static_cast<uint32_t>(-508);
    case 38:
      return 4;
    case 39:
      return 9;
    case 80:
      return static_cast<uint32_t>(-98);
    default:
      return 42;
  }
}

// With the allocate flag, FormatMessageA stores a pointer to its own block through the buffer
// argument, hence the cast of &buffer.
String WinError::MessageOf(uint32_t error) {
  char* buffer = nullptr;
  const uint32_t length = winapi::FormatMessageA(
      winapi::FORMAT_MESSAGE_ALLOCATE_BUFFER | winapi::FORMAT_MESSAGE_IGNORE_INSERTS |
          winapi::FORMAT_MESSAGE_FROM_SYSTEM,
      nullptr, error, winapi::LANG_DEFAULT, reinterpret_cast<char*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return String(kUnknownError);
  // Releases the system's block however the copy below ends.
  struct Release {
    char* block;
    ~Release() { winapi::LocalFree(block); }
  } release{buffer};
  String text(buffer, length);
  const uint32_t cr = text.find('\r');
  // In "File missing.\r\n" the carriage return is at 13, so erasing from 12 leaves "File missing".
  // The test for 0 keeps the unsigned cr - 1 from wrapping.
  if (cr != String::npos) text.erase(cr == 0 ? 0 : cr - 1);
  return text;
}

}  // namespace hx::dsc::osdep
