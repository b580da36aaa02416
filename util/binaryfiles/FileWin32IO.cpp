/*
 * Implements IFileIO on a file handle in the Win32 manner and creates the FileViews for concurrent
 * use. Reads, writes, seeks, flushes and size calls open the file on demand; OpenWith does nothing
 * while a handle is held, and INVALID_HANDLE_VALUE in handle_ marks the closed state. Positioned
 * calls first move the handle's single file pointer and then transfer from there, so two threads
 * using one object would disturb each other. Failed system calls become exceptions carrying a
 * status.
 */
#include "util/binaryfiles/FileWin32IO.h"

#include <algorithm>
#include <memory>
#include <new>

#include "hx/dsc/osdep/winapi/Error.h"
#include "util/binaryfiles/ByteBuffer.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileView.h"

namespace hx::util::file {

namespace winapi = dsc::osdep::winapi;
using dsc::WString;

namespace {

// FormatMessageA allocates its text so that it must be freed with LocalFree, not delete.
struct LocalFreeDeleter {
  void operator()(char* block) const { winapi::LocalFree(block); }
};

// Builds messages such as: Unable to open "a.bin" to read! (system text). Denied access gets its
// own wording and status, so callers can tell it from other failures.
[[noreturn]] void ThrowOpenFailure(const WString& name, bool readOnly, uint32_t error) {
  const bool denied = error == winapi::ERROR_ACCESS_DENIED;
  WString message(denied ? u"No access rights to open \"" : u"Unable to open \"");
  message += name;
  message += readOnly ? u"\" to read! (" : u"\" to read & write! (";
  message += SystemErrorText(error);
  message += u")";
  throw Exception(denied ? kStatusAccessDenied : kStatusCannotOpen, message, __FILE__);
}

}  // namespace

WString SystemErrorText(uint32_t error) {
  char* block = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer that the
  // call sets, hence the cast. FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders in the text
  // alone, as no arguments are supplied for them.
  const uint32_t length = winapi::FormatMessageA(
      winapi::FORMAT_MESSAGE_ALLOCATE_BUFFER | winapi::FORMAT_MESSAGE_IGNORE_INSERTS |
          winapi::FORMAT_MESSAGE_FROM_SYSTEM,
      nullptr, error, winapi::LANG_DEFAULT, reinterpret_cast<char*>(&block), 0, nullptr);
  const std::unique_ptr<char, LocalFreeDeleter> owned(block);
  // Without a system text the result is empty, and the callers' messages end in empty brackets.
  if (length == 0 || block == nullptr) return WString();
  uint32_t used = length;
  // System texts usually end in a line break, which would split the message they are inserted
  // into.
  if (used >= 2 && block[used - 2] == '\r' && block[used - 1] == '\n') used -= 2;
  return WString(block, used, "");
}

FileWin32IO::FileWin32IO(const WString& name, bool readOnly)
    : name_(name), readOnly_(readOnly), handle_(winapi::INVALID_HANDLE_VALUE) {}

// Takes over a handle that is already open. The name matters again for Delete and for any opening
// after a Close.
FileWin32IO::FileWin32IO(const WString& name, winapi::HANDLE openHandle)
    : name_(name), readOnly_(false), handle_(openHandle) {}

FileWin32IO::~FileWin32IO() {
  // Not Close, which can throw.
  if (IsOpen()) winapi::CloseHandle(handle_);
}

bool FileWin32IO::IsOpen() const {
  return handle_ != winapi::INVALID_HANDLE_VALUE;
}

// A read-only file must exist whatever the disposition says, and other readers may share it. A
// writable file is requested with share mode 0, that is, for exclusive use.
void FileWin32IO::OpenWith(Disposition disposition) {
  if (IsOpen()) return;
  winapi::HANDLE handle;
  if (readOnly_) {
    handle =
        winapi::CreateFileW(name_.c_str(), winapi::GENERIC_READ, winapi::FILE_SHARE_READ, nullptr,
                            winapi::OPEN_EXISTING, winapi::FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    const uint32_t creation = disposition == Disposition::kOpenExisting   ? winapi::OPEN_EXISTING
                              : disposition == Disposition::kCreateAlways ? winapi::CREATE_ALWAYS
                                                                          : winapi::OPEN_ALWAYS;
    handle = winapi::CreateFileW(name_.c_str(), winapi::GENERIC_READ | winapi::GENERIC_WRITE, 0,
                                 nullptr, creation, winapi::FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == winapi::INVALID_HANDLE_VALUE) {
    ThrowOpenFailure(name_, readOnly_, winapi::GetLastError());
  }
  // Stored only on success, so a failed opening leaves the object closed.
  handle_ = handle;
}

// Unlike Open, this keeps existing contents: a writable file is opened as it is, or created when
// absent.
void FileWin32IO::EnsureOpen() {
  OpenWith(Disposition::kOpenOrCreate);
}

// Modes other than 1 create a writable file or empty an existing one. On an object that is already
// open nothing happens, not even the emptying.
void FileWin32IO::Open(uint8_t mode) {
  OpenWith(mode == 1 ? Disposition::kOpenExisting : Disposition::kCreateAlways);
}

void FileWin32IO::Delete() {
  // If this throws, the deletion is skipped, but the handle is already given up. A second call
  // then goes straight to the deletion, as the destructor of FileTemp expects.
  Close();
  if (!winapi::DeleteFileW(name_.c_str())) {
    HX_FILE_THROW(kStatusFileFailed, u"unable to delete file!");
  }
}

void FileWin32IO::Close() {
  if (!IsOpen()) return;
  const winapi::HANDLE handle = handle_;
  handle_ = winapi::INVALID_HANDLE_VALUE;  // closed even when the close fails
  if (!winapi::CloseHandle(handle)) {
    HX_FILE_THROW(kStatusFileFailed, u"unable to close file handle!");
  }
}

void FileWin32IO::Flush() {
  EnsureOpen();
  if (!winapi::FlushFileBuffers(handle_)) {
    HX_FILE_THROW(kStatusFileFailed, u"Unable to flush the file!");
  }
}

void FileWin32IO::Seek(const uint64_t& position) {
  EnsureOpen();
  // The position is passed in two signed halves; the casts through uint32_t keep their bits
  // unchanged.
  auto high = static_cast<int32_t>(static_cast<uint32_t>(position >> 32));
  const uint32_t low = winapi::SetFilePointer(
      handle_, static_cast<int32_t>(static_cast<uint32_t>(position)), &high, winapi::FILE_BEGIN);
  // The error value is also a valid low half, for example of position 0x1FFFFFFFF, so only the
  // last error tells a failure from a success.
  if (low == winapi::INVALID_SET_FILE_POINTER && winapi::GetLastError() != winapi::ERROR_SUCCESS) {
    HX_FILE_THROW(kStatusSeekFailed, u"unable to move the file pointer!");
  }
}

void FileWin32IO::WriteByteAt(const uint64_t& position, const uint8_t* value) {
  WriteAt(position, 1, value);
}

uint8_t FileWin32IO::ReadByteAt(const uint64_t& position) {
  uint8_t value = 0;
  ReadAt(position, 1, &value);
  return value;
}

void FileWin32IO::Fill(const uint64_t& position, const uint64_t& count, uint8_t value) {
  EnsureOpen();
  // The smaller of the two taken in 64 bits: narrowing the count first would
  // give an empty buffer for a count whose low 32 bits are 0, and an endless
  // loop of empty writes.
  const uint64_t bufferSize = std::min(GetBlockSize(), count);
  if (bufferSize == 0) return;
  ByteBuffer buffer(true, static_cast<uint32_t>(bufferSize), value);
  // One seek is enough, since each Write moves the pointer on. With blocks of 4096, a count of
  // 10000 is written as 4096, 4096 and 1808 bytes.
  Seek(position);
  uint64_t remaining = count;
  while (remaining > 0) {
    const uint64_t chunk = std::min<uint64_t>(buffer.GetSize(), remaining);
    Write(chunk, buffer.At(0));
    remaining -= chunk;
  }
}

uint64_t FileWin32IO::Write(const uint64_t& count, const uint8_t* buffer) {
  EnsureOpen();
  uint32_t written = 0;
  // One request moves at most the low 32 bits of the count; a larger count
  // then shows as a short write.
  if (!winapi::WriteFile(handle_, buffer, static_cast<uint32_t>(count), &written, nullptr)) {
    HX_FILE_THROW(kStatusWriteFailed, u"Writing data to file produced error!");
  }
  if (written != count) {
    HX_FILE_THROW(kStatusWriteFailed, u"Not enough bytes written to file!");
  }
  return written;
}

uint64_t FileWin32IO::WriteAt(const uint64_t& position, const uint64_t& count,
                              const uint8_t* buffer) {
  Seek(position);
  return Write(count, buffer);
}

uint64_t FileWin32IO::ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) {
  Seek(position);
  return Read(count, buffer);
}

uint64_t FileWin32IO::ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) {
  // Cleared first, so the caller sees 0 if opening or reading throws.
  read = 0;
  EnsureOpen();
  uint32_t got = 0;
  if (!winapi::ReadFile(handle_, buffer, static_cast<uint32_t>(count), &got, nullptr)) {
    HX_FILE_THROW(kStatusReadFailed, u"Reading data from file produced error!");
  }
  read = got;
  return got;
}

uint64_t FileWin32IO::Read(const uint64_t& count, uint8_t* buffer) {
  EnsureOpen();
  uint32_t got = 0;
  if (!winapi::ReadFile(handle_, buffer, static_cast<uint32_t>(count), &got, nullptr)) {
    HX_FILE_THROW(kStatusReadFailed, u"Reading data from file produced error!");
  }
  // ReadFile succeeds with fewer bytes at the end of the file, so the shortfall has to be tested
  // separately.
  if (got != count) {
    HX_FILE_THROW(kStatusReadFailed, u"Not enough bytes read from file!");
  }
  return got;
}

uint64_t FileWin32IO::GetSize() {
  EnsureOpen();
  uint32_t high = 0;
  const uint32_t low = winapi::GetFileSize(handle_, &high);
  // A file of 4294967295 bytes has this same low half, so the last error must confirm the failure.
  if (low == winapi::INVALID_FILE_SIZE && winapi::GetLastError() != winapi::ERROR_SUCCESS) {
    HX_FILE_THROW(kStatusFileFailed, u"unable to determine file size!");
  }
  return (static_cast<uint64_t>(high) << 32) | low;
}

void FileWin32IO::Resize(const uint64_t& size) {
  EnsureOpen();
  // SetEndOfFile cuts or extends the file at the file pointer, which must therefore stand at the
  // new size first.
  Seek(size);
  if (!winapi::SetEndOfFile(handle_)) {
    // Fetched before the message is built, as later calls could replace the last error.
    const uint32_t error = winapi::GetLastError();
    WString message(u"Unable to resize \"");
    message += name_;
    message += u"\"! (";
    message += SystemErrorText(error);
    message += u")";
    throw Exception(kStatusCannotResize, message, __FILE__);
  }
}

// Returns null for a closed file instead of opening it on demand. The view borrows this object's
// handle.
IFileIO* FileWin32IO::CreateConcurrentReader() {
  if (!IsOpen()) return nullptr;
  return new FileView(this, handle_, false);
}

IFileIO* FileWin32IO::CreateConcurrentWriter() {
  if (!IsOpen() || readOnly_) return nullptr;
  return new FileView(this, handle_, true);
}

// Reopening yields a second handle with flags of its own, which the view owns and closes; this
// object's handle stays buffered. The new handle has write access only, and unbuffered writing
// needs offsets, lengths and buffer addresses aligned to the sector size, which is up to the
// caller. Null tells the caller that no such writer is available.
IFileIO* FileWin32IO::CreateUnbufferedWriter() {
  if (!IsOpen() || readOnly_) return nullptr;
  const winapi::HANDLE direct =
      winapi::ReOpenFile(handle_, winapi::GENERIC_WRITE, 0, winapi::FILE_FLAG_NO_BUFFERING);
  if (direct == winapi::INVALID_HANDLE_VALUE) return nullptr;
  return new FileView(this, direct, true, true);
}

uint32_t FileWin32IO::Release() {
  const uint32_t left = --references_;
  if (left != 0) return left;
  delete this;
  return 0;
}

// Only makes the object; the file itself is opened by Open or on first use.
IFileIO* CreateFileIO(const WString& name, bool readOnly) {
  FileWin32IO* file = nullptr;
  try {
    file = new (std::nothrow) FileWin32IO(name, readOnly);
  } catch (const std::bad_alloc&) {
    file = nullptr;
  }
  if (file == nullptr) HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create IFileIO interface!");
  return file;
}

// The handle is taken over from the moment of the call: if the object cannot be made, the handle
// is closed and the file deleted here, so neither is left behind.
IFileIO* CreateFileIOFromHandle(const WString& name, winapi::HANDLE openHandle) {
  FileWin32IO* file = nullptr;
  try {
    file = new (std::nothrow) FileWin32IO(name, openHandle);
  } catch (const std::bad_alloc&) {
    file = nullptr;
  }
  if (file == nullptr) {
    winapi::CloseHandle(openHandle);
    winapi::DeleteFileW(name.c_str());
    HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create IFileIO interface!");
  }
  return file;
}

}  // namespace hx::util::file
