// UTF-8 to UTF-16 for sequences of one to three bytes, so that every code
// point decodes to exactly one unit (four-byte sequences are refused).
// Overlong forms and bytes that cannot start or continue a sequence throw
// InvalidSequence; encoded surrogates are let through as lone units.
#pragma once

#include <cstdint>

#include "hx/dsc/TaskMemory.h"

namespace hx::dsc {

// The number of units [first, last) decodes to (0 for a null or empty
// range). Throws InvalidSequence.
uint32_t CountUtf8Units(const char* first, const char* last);

// Decodes from *cursor up to last into [outFirst, outLast), advancing
// *cursor past what it decoded; returns the units written. Throws
// InvalidArgument when outFirst is null or past outLast, BufferOverflow when
// the output fills before the input is used up (cursor at the first byte not
// decoded), InvalidSequence (cursor at the offending sequence).
uint32_t ConvertUtf8(const char*& cursor, const char* last, char16_t* outFirst, char16_t* outLast);

// A new zero-terminated buffer with the decoded text; its length without the
// zero goes to *length when given.
TaskPtr<char16_t> Utf8ToWide(const char* first, const char* last, uint32_t* length = nullptr);

}  // namespace hx::dsc
