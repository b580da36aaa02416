// UTF-16 to bytes in the code page of a locale name (see CodePageID.h). A
// unit the code page cannot represent becomes '?'. Failures as in
// AnsiToWide.h.
#pragma once

#include <cstdint>

#include "hx/dsc/TaskMemory.h"

namespace hx::dsc::osdep {

// The number of bytes the units [first, last) convert to (0 for an empty or
// null range, without asking the system).
uint32_t WideToAnsiCount(const char16_t* first, const char16_t* last, const char* locale);

// Converts [first, last) into out (capacity bytes, no terminating zero
// written); returns the number of bytes written. A buffer too small throws
// WinError (122).
uint32_t WideToAnsi(const char16_t* first, const char16_t* last, char* out, uint32_t capacity,
                    const char* locale);

// A new zero-terminated buffer holding the conversion (only the zero for an
// empty input); its length without the zero goes to *length when given.
TaskPtr<char> WideToAnsi(const char16_t* first, const char16_t* last, const char* locale,
                         uint32_t* length = nullptr);

}  // namespace hx::dsc::osdep
