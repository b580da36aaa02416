// Code page conversion between bytes and UTF-16. Supported code pages: 0
// (the system ANSI code page, which is 1252 here), 1252, 20127 (7-bit ASCII)
// and 932 (Shift-JIS as Windows extends it). No result depends on the process
// locale.
#pragma once

#include <cstdint>

namespace hx::dsc::osdep::winapi {

inline constexpr uint32_t CP_ACP = 0;
inline constexpr uint32_t CP_WINDOWS_1252 = 1252;
inline constexpr uint32_t CP_US_ASCII = 20127;
inline constexpr uint32_t CP_SHIFT_JIS = 932;

// MultiByteToWideChar flags. MB_PRECOMPOSED is accepted and has no effect.
inline constexpr uint32_t MB_PRECOMPOSED = 0x1;
inline constexpr uint32_t MB_ERR_INVALID_CHARS = 0x8;

// WideCharToMultiByte flags. The conversions never use best-fit characters,
// so WC_NO_BEST_FIT_CHARS is accepted and has no effect.
inline constexpr uint32_t WC_NO_BEST_FIT_CHARS = 0x400;

// Bytes to UTF-16 units. Keeps the Windows calling conventions: inLen -1
// means zero-terminated and the count then includes the zero; outLen 0 asks
// for the needed count only; failure returns 0 and sets the last error to
// 122 (buffer too small), 87 (bad arguments or code page), 1004 (bad flags)
// or 1113 (invalid input with MB_ERR_INVALID_CHARS). Without that flag,
// invalid input is substituted: in 1252 the five unassigned bytes 0x81,
// 0x8D, 0x8F, 0x90, 0x9D give no unit at all, in 20127 a byte >= 0x80 gives
// '?', in 932 an invalid or incomplete sequence gives '?'. An input of
// unassigned 1252 bytes only converts to no unit: the result is then 0 with
// the last error set to 0.
int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* in, int inLen, char16_t* out,
                        int outLen);

// UTF-16 units to bytes, same conventions. A unit the code page cannot
// represent (in 932 also a lone surrogate) is written as the first byte of
// defaultChar, or '?' when defaultChar is null; *usedDefault (when given)
// tells whether that happened.
int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* in, int inLen, char* out,
                        int outLen, const char* defaultChar, int* usedDefault);

// The UTF-16 unit of a 1252 byte; 0xFFFF for the five unassigned bytes.
char16_t Windows1252ToUnit(unsigned char byte);

}  // namespace hx::dsc::osdep::winapi
