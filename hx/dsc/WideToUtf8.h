// UTF-16 to UTF-8, each unit by itself: below 0x80 one byte, below 0x800
// two, otherwise three. Surrogate pairs are not combined, so a character
// outside the basic plane becomes two three-byte sequences.
#pragma once

#include <cstdint>

#include "hx/dsc/TaskMemory.h"

namespace hx::dsc {

// The number of bytes [first, last) encodes to, stopping before the first
// unit whose bytes would take the count past `limit`.
uint32_t CountUtf8Bytes(const char16_t* first, const char16_t* last, uint32_t limit = 0xFFFFFFFFu);

// Encodes from *cursor up to last into [outFirst, outLast), advancing
// *cursor; returns the bytes written. Throws InvalidArgument when outFirst is
// null or past outLast, BufferOverflow when a unit's bytes do not fit (cursor
// at that unit).
uint32_t ConvertToUtf8(const char16_t*& cursor, const char16_t* last, char* outFirst,
                       char* outLast);

// A new zero-terminated buffer with the encoded text; its length without the
// zero goes to *length when given.
TaskPtr<char> WideToUtf8(const char16_t* first, const char16_t* last, uint32_t* length = nullptr);

}  // namespace hx::dsc
