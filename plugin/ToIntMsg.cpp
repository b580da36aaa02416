/*
 * Builds message text by appending to the message object and maps file-layer statuses to host
 * codes. MakeMessage writes the location prefix, after which the stream operators add text and
 * numbers. Text operators end in the UTF-16 overload, number operators in std::to_chars and
 * AppendAscii. Every append rebuilds the whole string, so the cost grows with the length already
 * written.
 */
#include "plugin/ToIntMsg.h"

#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "util/binaryfiles/Exception.h"

namespace DataCache {
namespace {

// Widens byte by byte, which is right for ASCII only; other narrow text has to go through the
// const char* operator. The new text is assembled in its own buffer before Assign replaces the
// old.
void AppendAscii(ToIntMsgDa& msg, std::string_view text) {
  std::u16string wide(msg.text.View());
  wide.append(text.begin(), text.end());
  msg.text.Assign(wide);
}

template <class Number>
void AppendNumber(ToIntMsgDa& msg, Number value) {
  // The longest 64-bit number takes 20 characters, so the conversion cannot run out of room.
  // to_chars writes no terminator; the length comes from the end pointer.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  AppendAscii(msg, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

}  // namespace

// "src/v1.2/Reader.cpp" gives "Reader". The result points into sourcePath and is valid only as
// long as that string.
std::string_view SourceStem(const char* sourcePath) {
  if (!sourcePath) return {};
  const char* lastDot = nullptr;
  const char* lastSeparator = nullptr;
  const char* p = sourcePath;
  for (; *p; ++p) {
    if (*p == '.') lastDot = p;
    if (*p == '/' || *p == '\\') lastSeparator = p;
  }
  // A dot in a folder name is no extension: in "src/v1.2/Reader" the last dot precedes the last
  // separator and is ignored, so the stem is still "Reader".
  if (lastDot && lastSeparator && lastDot < lastSeparator) lastDot = nullptr;
  const char* begin = lastSeparator ? lastSeparator + 1 : sourcePath;
  const char* end = lastDot ? lastDot : p;
  // A name such as ".cpp" has its only dot at the start, leaving no stem.
  if (end <= begin) return {};
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

ToIntMsgDa MakeMessage(const char* sourcePath, uint32_t line, uint32_t code) {
  ToIntMsgDa msg(code);
  AppendAscii(msg, SourceStem(sourcePath));
  // Line and code are written as signed decimal numbers.
  AppendAscii(msg, "(");
  AppendNumber(msg, static_cast<int32_t>(line));
  AppendAscii(msg, "): ERROR(");
  AppendNumber(msg, static_cast<int32_t>(code));
  AppendAscii(msg, "): ");
  return msg;
}

ToIntMsgDa& operator<<(ToIntMsgDa& msg, std::u16string_view text) {
  if (text.empty()) return msg;
  std::u16string wide(msg.text.View());
  wide.append(text);
  msg.text.Assign(wide);
  return msg;
}

ToIntMsgDa& operator<<(ToIntMsgDa& msg, const char16_t* text) {
  return text ? msg << std::u16string_view(text) : msg;
}

ToIntMsgDa& operator<<(ToIntMsgDa& msg, const WStringDa& text) {
  return msg << text.View();
}

ToIntMsgDa& operator<<(ToIntMsgDa& msg, const hx::dsc::WString& text) {
  return msg << text.View();
}

ToIntMsgDa& operator<<(ToIntMsgDa& msg, const char* text) {
  if (!text || !*text) return msg;
  return msg << hx::dsc::WString(text, "");
}

ToIntMsgDa& operator<<(ToIntMsgDa& msg, int32_t value) {
  AppendNumber(msg, value);
  return msg;
}
ToIntMsgDa& operator<<(ToIntMsgDa& msg, int16_t value) {
  return msg << static_cast<int32_t>(value);
}
// Widened so that it is written as a number: 65 gives "65", not "A".
ToIntMsgDa& operator<<(ToIntMsgDa& msg, int8_t value) {
  return msg << static_cast<int32_t>(value);
}
// Unsigned here, unlike the code in the prefix: 0xFFFFFFFF appends 4294967295, where MakeMessage
// writes -1.
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint32_t value) {
  AppendNumber(msg, value);
  return msg;
}
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint16_t value) {
  return msg << static_cast<uint32_t>(value);
}
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint8_t value) {
  return msg << static_cast<uint32_t>(value);
}
ToIntMsgDa& operator<<(ToIntMsgDa& msg, uint64_t value) {
  AppendNumber(msg, value);
  return msg;
}
ToIntMsgDa& operator<<(ToIntMsgDa& msg, int64_t value) {
  AppendNumber(msg, value);
  return msg;
}

ToIntMsgDa& operator<<(ToIntMsgDa& msg, double value) {
  // "%g": six significant digits, shortest of fixed and exponent notation;
  // to_chars with a precision is defined to match it, without any locale.
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  AppendAscii(msg, std::string_view(buffer, static_cast<size_t>(end - buffer)));
  return msg;
}
// Six digits hide the widening error: 0.1f becomes 0.100000001... as a double and is still written
// "0.1".
ToIntMsgDa& operator<<(ToIntMsgDa& msg, float value) {
  return msg << static_cast<double>(value);
}

// Several statuses share one code, for example -5, -8, -13 and -18, so the original status cannot
// be recovered from the result. Unlisted values, positive ones included, count as an invalid
// argument.
uint32_t CodeFromFileStatus(int32_t status) {
  switch (status) {
    case 0:
      return eErrOk;
    case -1:
      return eErrNoMemory;
    case -2:
      return eErrNoElementSize;
    case -4:
      return eErrTempFile;
    case -5:
      return eErrIndex;
    case -6:
      return eErrNoElementSize;
    case -8:
      return eErrIndex;
    case -11:
      return eErrFile;
    case -12:
      return eErrReadOnly;
    case -13:
      return eErrIndex;
    case -14:
      return eErrFileStatus68;
    case -15:
      return eErrCannotCreate;
    case -16:
      return eErrTempFile;
    case -17:
      return eErrReadOnly;
    case -18:
      return eErrIndex;
    case -3000:
      return eErrNotSupported;
    default:
      return eErrInvalidArgument;  // -3, -7, -9, -10, -19, -20, -21 and the rest
  }
}

ToIntMsgDa MessageFromFileException(const hx::util::file::Exception& e) {
  ToIntMsgDa msg(CodeFromFileStatus(e.GetStatus()));
  msg << e.GetMessage();
  return msg;
}

}  // namespace DataCache
