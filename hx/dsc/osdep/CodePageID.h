// The code page behind a locale name, for the code page conversions.
#pragma once

#include <cstdint>

namespace hx::dsc::osdep {

// "" (or null) gives 0, the system ANSI code page; "US-ASCII" 20127; "cp932"
// 932. The match is exact and case-sensitive; any other name throws
// InvalidLocale.
uint32_t _GetCodePageID(const char* localeName);

}  // namespace hx::dsc::osdep
