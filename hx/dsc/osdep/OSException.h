// Operating-system failures: OSException carries a message and the raw
// system error number; WinError builds the message from a Windows error
// number (the system's text without its final full stop) and maps the
// number to a portable code.
#pragma once

#include <cstdint>

#include "hx/dsc/Exception.h"
#include "hx/dsc/StringBase.h"

namespace hx::dsc::osdep {

class OSException : public exception::Exception {
 public:
  // Message "Unknown error", error number 0.
  OSException();
  OSException(uint32_t osCode, const char* message);

  const char* what() const noexcept override { return message_.c_str(); }
  // 42.
  uint32_t GetPortableCode() const noexcept override;
  // The raw operating-system error number.
  virtual uint32_t GetOSCode() const noexcept { return osCode_; }

 protected:
  void SetMessage(const String& message) { message_ = message; }

 private:
  String message_;
  uint32_t osCode_ = 0;
};

class WinError : public OSException {
 public:
  // From GetLastError at the point of failure.
  WinError();
  explicit WinError(uint32_t error);

  // The portable code of the error number (see PortableCodeOf).
  uint32_t GetPortableCode() const noexcept override;

  // 0 -> 0; 2, 3, 15 -> 7; 4 -> 11; 5 -> 0x80070005; 6, 87 -> 1; 8, 14 -> 2;
  // 11 -> 23; 16, 19, 32, 33 -> 8; 20 -> 37; 23 -> -508; 38 -> 4; 39 -> 9;
  // 80 -> -98; any other number -> 42.
  static uint32_t PortableCodeOf(uint32_t error) noexcept;

  // The message of an error number: FormatMessageA's text cut at the first
  // carriage return, dropping the character before it too; "Unknown error"
  // when there is no text.
  static String MessageOf(uint32_t error);
};

}  // namespace hx::dsc::osdep
