/*
 * Keeps a last error number for each thread, translates errno values into Windows numbers and
 * turns those numbers into English texts. Both FormatMessage forms run through one template: it
 * validates the request, finds the text by binary search in a sorted constant table, then copies
 * it to the caller's buffer or to a new heap block. A failing step sets the last error itself, so
 * the callers above it only pass on null or 0.
 */
#include "hx/dsc/osdep/winapi/Error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace hx::dsc::osdep::winapi {

namespace {

// One copy exists per thread, so a failure on one thread can't overwrite the number another thread
// is about to read.
thread_local uint32_t lastError = ERROR_SUCCESS;

// The text points to a string literal that lives as long as the program, so it is never freed and
// may be handed out directly.
struct MessageEntry {
  uint32_t error;
  const char* text;
};

// Sorted by number. The numbers the layer itself reports and those the
// system's error table (portable codes) names.
constexpr MessageEntry kMessages[] = {
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {11, "An attempt was made to load a program with an incorrect format.\r\n"},
    {14, "Not enough memory resources are available to complete this operation.\r\n"},
    {15, "The system cannot find the drive specified.\r\n"},
    {16, "The directory cannot be removed.\r\n"},
    {19, "The media is write protected.\r\n"},
    {20, "The system cannot find the device specified.\r\n"},
    {21, "The device is not ready.\r\n"},
    {23, "Data error (cyclic redundancy check).\r\n"},
    {29, "The system cannot write to the specified device.\r\n"},
    {30, "The system cannot read from the specified device.\r\n"},
    {31, "A device attached to the system is not functioning.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {33,
     "The process cannot access the file because another process has locked a portion of the "
     "file.\r\n"},
    {38, "Reached the end of the file.\r\n"},
    {39, "The disk is full.\r\n"},
    {80, "The file exists.\r\n"},
    {82, "The directory or file cannot be created.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {110, "The system cannot open the device or file specified.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {131, "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {145, "The directory is not empty.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {206, "The filename or extension is too long.\r\n"},
    {223, "The file size exceeds the limit allowed and cannot be saved.\r\n"},
    {267, "The directory name is invalid.\r\n"},
    {1004, "Invalid flags.\r\n"},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1117, "The request could not be performed because of an I/O device error.\r\n"},
    {1815, "The specified resource language ID cannot be found in the image file.\r\n"},
};

// Checks flags and language and finds the text; null with the last error set.
const char* MessageFor(uint32_t flags, const void* source, uint32_t messageId, uint32_t languageId,
                       const void* buffer) {
  // Any bit outside this set is refused, which covers the string and module sources, argument
  // arrays and a line width in the low byte.
  const uint32_t supported =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~supported) != 0 || source != nullptr ||
      buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Primary language (low 10 bits) neutral or English.
  const uint32_t primary = languageId & 0x3FF;
  // For example, 0x0409 masks to 0x09 and passes, 0x0400 masks to 0 and passes, while 0x0407 masks
  // to 0x07 and fails.
  if (languageId > 0xFFFF || (primary != 0x00 && primary != 0x09)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  const char* text = SystemMessageText(messageId);
  if (text == nullptr) SetLastError(ERROR_MR_MID_NOT_FOUND);
  return text;
}

// Unit is char or char16_t. The length is counted on the narrow table text and is the same for
// both, since the texts are plain ASCII and each char becomes one unit.
template <class Unit>
uint32_t FormatMessageT(uint32_t flags, const void* source, uint32_t messageId, uint32_t languageId,
                        Unit* buffer, uint32_t size) {
  const char* text = MessageFor(flags, source, messageId, languageId, buffer);
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  Unit* out = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // LocalAlloc's block; `size` is then a minimum, which a text never needs.
    out = static_cast<Unit*>(std::malloc((length + 1) * sizeof(Unit)));
    // The caller's pointer is written only after this check, so it stays untouched when the
    // allocation fails.
    if (out == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<Unit**>(buffer) = out;
  } else if (size < length + 1) {
    // The size counts units and must include the zero: "Access is denied.\r\n" has 19 characters,
    // so 20 is the smallest size that works and 19 is returned. Nothing is written to a buffer
    // that is too small.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The loop runs up to and including length, which copies the terminating zero too.
  for (size_t i = 0; i <= length; ++i) out[i] = static_cast<Unit>(text[i]);
  return static_cast<uint32_t>(length);
}

}  // namespace

uint32_t GetLastError() {
  return lastError;
}

void SetLastError(uint32_t error) {
  lastError = error;
}

uint32_t WinErrorFromErrno(int err) {
  if (err == 0) return ERROR_SUCCESS;
  // EAGAIN and EWOULDBLOCK are the same number on Linux. As case labels in the switch below they
  // would be duplicates and not compile, so they are tested here.
  if (err == EAGAIN || err == EWOULDBLOCK || err == EBUSY) return ERROR_SHARING_VIOLATION;
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EIO:
      return ERROR_IO_DEVICE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Finds the first entry whose number is not below the one asked for, then checks for equality.
// This relies on the ascending order of kMessages: an entry inserted out of order can become
// unfindable. For 7 the search ends at the entry for 8, the numbers differ and the result is null.
const char* SystemMessageText(uint32_t error) {
  size_t low = 0;
  size_t high = sizeof kMessages / sizeof kMessages[0];
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (kMessages[mid].error < error) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // A number above the last entry leaves low at the table's size, so the bound must be tested
  // before the entry is read.
  if (low < sizeof kMessages / sizeof kMessages[0] && kMessages[low].error == error) {
    return kMessages[low].text;
  }
  return nullptr;
}

uint32_t FormatMessageA(uint32_t flags, const void* source, uint32_t messageId, uint32_t languageId,
                        char* buffer, uint32_t size, void* /*arguments*/) {
  return FormatMessageT(flags, source, messageId, languageId, buffer, size);
}

uint32_t FormatMessageW(uint32_t flags, const void* source, uint32_t messageId, uint32_t languageId,
                        char16_t* buffer, uint32_t size, void* /*arguments*/) {
  return FormatMessageT(flags, source, messageId, languageId, buffer, size);
}

// Must stay paired with the malloc in FormatMessageT; changing one allocator means changing the
// other.
void* LocalFree(void* block) {
  std::free(block);
  return nullptr;
}

}  // namespace hx::dsc::osdep::winapi
