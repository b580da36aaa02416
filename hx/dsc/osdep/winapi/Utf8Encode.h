// The UTF-8 bytes of one code point, the one encoder of the library: file
// paths encode whole characters with it, the support library's conversion
// encodes each UTF-16 unit by itself.
#pragma once

#include <cstdint>

namespace hx::dsc::osdep::winapi {

// Bytes that `codePoint` (at most 0x10FFFF) takes: one below 0x80, two below
// 0x800, three below 0x10000, otherwise four.
constexpr uint32_t Utf8Length(uint32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Writes the bytes of `codePoint` from `out` on; returns the end. Room for
// Utf8Length(codePoint) bytes is the caller's.
constexpr char* EncodeUtf8(uint32_t codePoint, char* out) {
  switch (Utf8Length(codePoint)) {
    case 1:
      *out++ = static_cast<char>(codePoint);
      break;
    case 2:
      *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
      *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
      break;
    case 3:
      *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
      *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
      break;
    default:
      *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
      *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
      break;
  }
  return out;
}

}  // namespace hx::dsc::osdep::winapi
