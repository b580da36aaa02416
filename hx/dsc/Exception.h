// The support library's exception family (hx::dsc::exception): the base and
// the classes without detail text (ExceptionBase.h), and the classes whose
// text is a fixed prefix followed by a detail handed to the constructor.
// Raise them with HX_DSC_THROW / HX_DSC_THROW_OBJECT, which record the site.
#pragma once

#include <cstdint>

#include "hx/dsc/ExceptionBase.h"
#include "hx/dsc/StringBase.h"

namespace hx::dsc::exception {

// "Out of range: " followed by the detail; code as OutOfRange.
class OutOfRange2 : public OutOfRange {
 public:
  OutOfRange2() : OutOfRange2("") {}
  explicit OutOfRange2(const char* detail);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  String text_;
};

// "A request was made that would exceed the bounds: " followed by the
// detail; code as BoundExceeded.
class BoundExceeded2 : public BoundExceeded {
 public:
  BoundExceeded2() : BoundExceeded2("") {}
  explicit BoundExceeded2(const char* detail);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  String text_;
};

// "Invalid argument(s): " followed by the detail; code as InvalidArgument.
class InvalidArgument2 : public InvalidArgument {
 public:
  InvalidArgument2() : InvalidArgument2("") {}
  explicit InvalidArgument2(const char* detail);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  String text_;
};

}  // namespace hx::dsc::exception
