// Building the host's message objects and status records.
//
// A message's text is "stem(line): ERROR(code): " followed by what is
// appended, where the stem is the source file name without folder and
// extension. Numbers are always written in the C locale.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "DataCache/Errors.h"
#include "hx/dsc/StringBase.h"

namespace hx::util::file {
class Exception;
}

namespace DataCache {

// A message object for `code`, its text started with the location prefix.
// A null path, or one whose stem is empty, writes no stem.
ToIntMsgDa MakeMessage(const char* sourcePath, uint32_t line, uint32_t code);

// The stem of a source path: after the last '/' or '\', before the last '.'
// that follows it.
std::string_view SourceStem(const char* sourcePath);

ToIntMsgDa& operator<<(ToIntMsgDa& msg, const char16_t* text);  // null appends nothing
ToIntMsgDa& operator<<(ToIntMsgDa& msg, std::u16string_view text);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, const WStringDa& text);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, const hx::dsc::WString& text);
// Narrow text is converted from the system code page; null appends nothing.
ToIntMsgDa& operator<<(ToIntMsgDa& msg, const char* text);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, int32_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, int16_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, int8_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint32_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint16_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint8_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint64_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, int64_t value);
ToIntMsgDa& operator<<(ToIntMsgDa& msg, double value);  // "%g"
ToIntMsgDa& operator<<(ToIntMsgDa& msg, float value);

// Chaining on a temporary: throw MakeMessage(...) << "text" << n;
template <class T>
ToIntMsgDa&& operator<<(ToIntMsgDa&& msg, T&& value) {
  msg << std::forward<T>(value);
  return std::move(msg);
}

// Status record conversions used by the entry points.
inline void SetStatus(cStatusDa& status, cErrCodeDa code) {
  status.code = code;
}
inline void SetStatus(cStatusDa& status, const ToIntMsgDa& msg) {
  status.code = msg.code;
  status.text = msg.text;
}
inline void SetStatusCode(cStatusDa& status, uint32_t code) {
  status.code = code;
}
inline uint32_t GetStatusCode(const cStatusDa& status) {
  return status.code;
}
inline bool StatusIs(const cStatusDa& status, uint32_t code) {
  return status.code == code;
}

// The host code for a status of the file layer.
uint32_t CodeFromFileStatus(int32_t status);

// A file-layer failure as the host sees it: the code of its status and the
// exception's message alone as the text.
ToIntMsgDa MessageFromFileException(const hx::util::file::Exception& e);

}  // namespace DataCache
