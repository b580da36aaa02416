// Stand-ins for the Windows temporary-file functions.
//
// The temporary folder is TMPDIR when it names a directory, else /tmp.
// Unique names are never predictable: the prefix (at most three units) is
// followed by twelve random characters and ".tmp", and the file is created
// with O_CREAT|O_EXCL|O_NOFOLLOW and owner-only permissions, so a file or
// link planted under the name by someone else makes the create pick another
// name instead of opening what was planted.
#pragma once

#include <cstdint>

#include "hx/dsc/osdep/winapi/File.h"

namespace hx::dsc::osdep::winapi {

// Writes the temporary folder, ending in '/', into buffer. Returns its length
// without the terminating zero, or, when bufferLength is too small, the
// length needed including it (buffer untouched); 0 on failure.
uint32_t GetTempPathW(uint32_t bufferLength, char16_t* buffer);

// Forms a file name in pathName into tempFileName (room for MAX_PATH units).
// unique 0: a new random name whose file is created empty (and closed);
// returns a number other than 0. unique other than 0: the name prefix +
// four hex digits of its low 16 bits + ".tmp", nothing created; returns
// unique. 0 on failure.
uint32_t GetTempFileNameW(const char16_t* pathName, const char16_t* prefix, uint32_t unique,
                          char16_t* tempFileName);

// Like GetTempFileNameW with unique 0, but keeps the file open: returns the
// read-write handle of the exclusive create (holding the exclusive sharing
// lock), so the caller never opens the name a second time. The name goes to
// tempFileName (room for MAX_PATH units). INVALID_HANDLE_VALUE on failure.
HANDLE CreateTempFileW(const char16_t* pathName, const char16_t* prefix, char16_t* tempFileName);

}  // namespace hx::dsc::osdep::winapi
