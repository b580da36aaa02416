// Error numbers and their texts. The layer reports failures with the Windows
// error numbers that the rest of the system expects, kept per thread like
// GetLastError, and answers FormatMessage from its own English texts.
#pragma once

#include <cstdint>

namespace hx::dsc::osdep::winapi {

inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_OUTOFMEMORY = 14;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_LOCK_VIOLATION = 33;
inline constexpr uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr uint32_t ERROR_HANDLE_DISK_FULL = 39;
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_NEGATIVE_SEEK = 131;
inline constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
inline constexpr uint32_t ERROR_DIRECTORY = 267;
inline constexpr uint32_t ERROR_MR_MID_NOT_FOUND = 317;
inline constexpr uint32_t ERROR_INVALID_FLAGS = 1004;
inline constexpr uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr uint32_t ERROR_IO_DEVICE = 1117;
inline constexpr uint32_t ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

// The last error of the calling thread (thread-local, 0 at thread start).
uint32_t GetLastError();
void SetLastError(uint32_t error);

// The Windows error number for an errno value: ENOENT 2, ENOTDIR 3,
// EACCES/EPERM/EROFS/EISDIR 5, EBADF 6, ENOMEM 8, EMFILE 4, EEXIST 80,
// EINVAL 87, ENOSPC 112, EBUSY/EAGAIN/EWOULDBLOCK (a lock held elsewhere)
// 32, EIO 1117, ENAMETOOLONG 206, EFBIG 223, 0 gives 0, anything else 31.
uint32_t WinErrorFromErrno(int err);

inline constexpr uint32_t FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
inline constexpr uint32_t FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
inline constexpr uint32_t FORMAT_MESSAGE_FROM_STRING = 0x0400;
inline constexpr uint32_t FORMAT_MESSAGE_FROM_HMODULE = 0x0800;
inline constexpr uint32_t FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
inline constexpr uint32_t FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
inline constexpr uint32_t FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x00FF;

// The default language of FormatMessage: neutral, default sublanguage.
inline constexpr uint32_t LANG_DEFAULT = 0x0400;

// The layer's text for a Windows error number ("Access is denied.\r\n"), or
// null for a number it has no text for. Every text ends in ".\r\n".
const char* SystemMessageText(uint32_t error);

// Keeps FormatMessage for FORMAT_MESSAGE_FROM_SYSTEM, with or without
// FORMAT_MESSAGE_ALLOCATE_BUFFER (then `buffer` is really a char** that
// receives a block to release with LocalFree) and IGNORE_INSERTS (the texts
// have no inserts, so it changes nothing). Returns the number of characters
// without the terminating zero; 0 on failure with the last error 317 (no text
// for the number), 1815 (a language other than neutral or English), 122
// (buffer too small), 87 (other sources, width limits, null buffer). The
// language is only checked, all texts are English.
uint32_t FormatMessageA(uint32_t flags, const void* source, uint32_t messageId, uint32_t languageId,
                        char* buffer, uint32_t size, void* arguments);

// The same with UTF-16 texts; `buffer` receives a char16_t block when
// allocating.
uint32_t FormatMessageW(uint32_t flags, const void* source, uint32_t messageId, uint32_t languageId,
                        char16_t* buffer, uint32_t size, void* arguments);

// Releases a block that FormatMessage allocated. Keeps: null on success, a
// null block is ignored.
void* LocalFree(void* block);

}  // namespace hx::dsc::osdep::winapi
