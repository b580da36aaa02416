// Bytes in the code page of a locale name (see CodePageID.h) to UTF-16.
// Failures: InvalidLocale for a name without a code page, WinError when the
// system conversion fails, OutOfRange when a length does not fit. Bytes that
// the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D in 1252)
// convert to nothing.
#pragma once

#include <cstdint>

#include "hx/dsc/TaskMemory.h"

namespace hx::dsc::osdep {

// The number of units the bytes [first, last) convert to (0 for an empty or
// null range, without asking the system).
uint32_t AnsiToWideCount(const char* first, const char* last, const char* locale);

// Converts [first, last) into out (capacity units, no terminating zero
// written); returns the number of units written. A buffer too small throws
// WinError (122).
uint32_t AnsiToWide(const char* first, const char* last, char16_t* out, uint32_t capacity,
                    const char* locale);

// A new zero-terminated buffer holding the conversion (only the zero for an
// empty input); its length without the zero goes to *length when given.
TaskPtr<char16_t> AnsiToWide(const char* first, const char* last, const char* locale,
                             uint32_t* length = nullptr);

}  // namespace hx::dsc::osdep
