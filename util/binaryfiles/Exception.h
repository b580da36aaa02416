// The one exception class of the file library (file access, delimited text,
// binary channel file): a negative status and a fixed English message.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"

namespace hx::util::file {

using tStatus = int32_t;

// Statuses raised by the file library.
inline constexpr tStatus kStatusOutOfMemory = -1;        // memory exhausted, object not created
inline constexpr tStatus kStatusTypeMismatch = -2;       // channel and request differ in type
inline constexpr tStatus kStatusDeleted = -3;            // object deleted before
inline constexpr tStatus kStatusCannotOpen = -4;         // open, create, rename or name failed
inline constexpr tStatus kStatusCannotResize = -5;       // file cannot be resized
inline constexpr tStatus kStatusUnknownType = -6;        // no size known, time format unknown
inline constexpr tStatus kStatusForeignChannel = -7;     // channel of another file
inline constexpr tStatus kStatusOutOfRange = -8;         // position, range or count
inline constexpr tStatus kStatusWriteProtected = -12;    // write to a protected file/channel
inline constexpr tStatus kStatusReadFailed = -14;        // read failure or short read
inline constexpr tStatus kStatusWriteFailed = -15;       // write failure or short write
inline constexpr tStatus kStatusFileFailed = -16;        // close/delete/flush/size; no file
inline constexpr tStatus kStatusAccessDenied = -17;      // access to the file denied
inline constexpr tStatus kStatusSeekFailed = -18;        // seek failed; overlapping areas
inline constexpr tStatus kStatusNoEncoding = -19;        // no valid character encoding
inline constexpr tStatus kStatusNoTimeFormat = -20;      // no time format set
inline constexpr tStatus kStatusInternal = -21;          // not in this mode, inconsistency
inline constexpr tStatus kStatusNotImplemented = -3000;  // operation not implemented

class Exception {
 public:
  // sourceFile names the raising source file; it is not kept.
  Exception(tStatus status, const dsc::WString& message, const char* sourceFile);
  Exception(tStatus status, const char16_t* message, const char* sourceFile);
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  virtual ~Exception();

  tStatus GetStatus() const { return status_; }
  const dsc::WString& GetMessage() const { return message_; }

 private:
  dsc::WString message_;
  tStatus status_;
};

}  // namespace hx::util::file

// Throws a file exception raised at the current source file.
#define HX_FILE_THROW(status, message) \
  throw ::hx::util::file::Exception((status), (message), __FILE__)
