// The exception base of the support library, the classes without a detail
// text, and the one throw function that records where an exception was
// raised. Exception.h adds the classes with a detail text; include that one.
#pragma once

#include <cstdint>
#include <exception>

namespace hx::dsc::exception {

// Every support-library failure. Carries the source file and line of the
// throw site (null and 0 when not set); copies keep both.
class Exception : public std::exception {
 public:
  Exception() noexcept = default;
  Exception(const Exception&) noexcept = default;
  Exception& operator=(const Exception&) noexcept = default;
  ~Exception() override;

  // "unspecified exception".
  const char* what() const noexcept override;
  // 0xFFFFFFFF.
  virtual uint32_t GetPortableCode() const noexcept;

  void SetFile(const char* file) noexcept { file_ = file; }
  const char* GetFile() const noexcept { return file_; }
  void SetLine(uint32_t line) noexcept { line_ = line; }
  uint32_t GetLine() const noexcept { return line_; }

 private:
  uint32_t line_ = 0;
  const char* file_ = nullptr;
};

// "Out of range", 0x8ABC7007: checked arithmetic overflowed or a value does
// not fit its target type.
class OutOfRange : public Exception {
 public:
  const char* what() const noexcept override;
  uint32_t GetPortableCode() const noexcept override;
};

// "A request was made that would exceed the bounds", 0x8ABC7007.
class BoundExceeded : public Exception {
 public:
  const char* what() const noexcept override;
  uint32_t GetPortableCode() const noexcept override;
};

// "Buffer overflowed", 0x8ABC7017.
class BufferOverflow : public Exception {
 public:
  const char* what() const noexcept override;
  uint32_t GetPortableCode() const noexcept override;
};

// "Failed to deserialize", 0x8ABC7014.
class DeserializationError : public Exception {
 public:
  const char* what() const noexcept override;
  uint32_t GetPortableCode() const noexcept override;
};

// "Invalid argument(s)", 0x8ABC700F.
class InvalidArgument : public Exception {
 public:
  const char* what() const noexcept override;
  uint32_t GetPortableCode() const noexcept override;
};

// "Invalid UTF8 encoding sequence", 0x8ABC7030.
class InvalidSequence : public Exception {
 public:
  const char* what() const noexcept override;
  uint32_t GetPortableCode() const noexcept override;
};

// "Invalid locale", 0x8ABC7024: a locale name without a code page.
class InvalidLocale : public Exception {
 public:
  const char* what() const noexcept override;
  uint32_t GetPortableCode() const noexcept override;
};

// Stores the throw site into the given exception and throws a copy of it,
// with the exception's own static type.
template <class E>
[[noreturn]] void Throw(E exception, const char* file, uint32_t line) {
  exception.SetFile(file);
  exception.SetLine(line);
  throw exception;
}

}  // namespace hx::dsc::exception

// Throws a default-constructed ExceptionClass recording this file and line.
#define HX_DSC_THROW(ExceptionClass) \
  ::hx::dsc::exception::Throw(ExceptionClass(), __FILE__, __LINE__)

// Throws a copy of `object` (an exception built with arguments, such as
// OutOfRange2("...")) recording this file and line.
#define HX_DSC_THROW_OBJECT(object) ::hx::dsc::exception::Throw(object, __FILE__, __LINE__)
