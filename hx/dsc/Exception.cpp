/*
 * Supplies the messages and numeric codes of the exception classes. The plain ones return literals
 * and constants, so reporting them allocates nothing. Those with a detail build their text once,
 * in the constructor, keep it in a member and inherit the code of their base class.
 */
#include "hx/dsc/Exception.h"

namespace hx::dsc::exception {

namespace {

// The detail is appended as it stands: "Out of range: " with "index 5" gives "Out of range: index
// 5", and an empty detail leaves the prefix with its colon and space.
String Prefixed(const char* prefix, const char* detail) {
  String text(prefix);
  text.append(detail);
  return text;
}

}  // namespace

Exception::~Exception() = default;
const char* Exception::what() const noexcept {
  return "unspecified exception";
}
// Fallback for derived classes that do not override it.
uint32_t Exception::GetPortableCode() const noexcept {
  return 0xFFFFFFFFu;
}

const char* OutOfRange::what() const noexcept {
  return "Out of range";
}
uint32_t OutOfRange::GetPortableCode() const noexcept {
  return 0x8ABC7007u;
}

const char* BoundExceeded::what() const noexcept {
  return "A request was made that would exceed the bounds";
}
// Same code as OutOfRange, so a handler that sees only the code cannot tell the two apart.
uint32_t BoundExceeded::GetPortableCode() const noexcept {
  return 0x8ABC7007u;
}

const char* BufferOverflow::what() const noexcept {
  return "Buffer overflowed";
}
uint32_t BufferOverflow::GetPortableCode() const noexcept {
  return 0x8ABC7017u;
}

const char* DeserializationError::what() const noexcept {
  return "Failed to deserialize";
}
uint32_t DeserializationError::GetPortableCode() const noexcept {
  return 0x8ABC7014u;
}

const char* InvalidArgument::what() const noexcept {
  return "Invalid argument(s)";
}
uint32_t InvalidArgument::GetPortableCode() const noexcept {
  return 0x8ABC700Fu;
}

const char* InvalidSequence::what() const noexcept {
  return "Invalid UTF8 encoding sequence";
}
uint32_t InvalidSequence::GetPortableCode() const noexcept {
  return 0x8ABC7030u;
}

const char* InvalidLocale::what() const noexcept {
  return "Invalid locale";
}
uint32_t InvalidLocale::GetPortableCode() const noexcept {
  return 0x8ABC7024u;
}

OutOfRange2::OutOfRange2(const char* detail) : text_(Prefixed("Out of range: ", detail)) {}

BoundExceeded2::BoundExceeded2(const char* detail)
    : text_(Prefixed("A request was made that would exceed the bounds: ", detail)) {}

InvalidArgument2::InvalidArgument2(const char* detail)
    : text_(Prefixed("Invalid argument(s): ", detail)) {}

}  // namespace hx::dsc::exception
