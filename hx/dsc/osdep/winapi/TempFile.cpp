/*
 * Finds the folder for temporary files and creates files with random names in it, in the manner of
 * the Windows functions. GetTempFileNameW and CreateTempFileW share CreateUniqueFile, which draws
 * a name, creates the file exclusively and locks it; the first then closes the file and returns a
 * number, the second passes the open descriptor on as a handle. System calls made here go through
 * the live table, and failures are reported through the thread's last error.
 */
#include "hx/dsc/osdep/winapi/TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "hx/dsc/osdep/winapi/Error.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"

namespace hx::dsc::osdep::winapi {
namespace {

constexpr int kCreateAttempts = 100;
constexpr size_t kRandomCharacters = 12;
constexpr size_t kPrefixUnits = 3;

std::u16string TempFolder() {
  const SystemCalls& sys = GetSystemCalls();
  std::string folder = "/tmp";
  if (const char* tmpdir = sys.getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != 0) {
    FileStatus status;
    // TMPDIR counts only if it names an existing directory; otherwise the folder stays /tmp.
    if (sys.stat(tmpdir, &status) == 0 && S_ISDIR(status.mode)) folder = tmpdir;
  }
  if (folder.back() != '/') folder.push_back('/');
  return file_detail::FromNativePath(folder);
}

// The folder part of a generated name: the given path, with a separator.
std::u16string FolderPrefix(const char16_t* pathName, const char16_t* prefix) {
  std::u16string name(pathName);
  if (!name.empty() && name.back() != u'/') name.push_back(u'/');
  // At most three units of the prefix are used, so "setup" contributes "set"; a null prefix adds
  // nothing.
  for (size_t i = 0; i < kPrefixUnits && prefix != nullptr && prefix[i] != 0; ++i) {
    name.push_back(prefix[i]);
  }
  return name;
}

bool CopyName(const std::u16string& name, char16_t* out) {
  // The extra unit is the terminating zero, so the longest name that fits has 259 units.
  if (name.size() + 1 > MAX_PATH) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  name.copy(out, name.size());
  out[name.size()] = 0;
  return true;
}

// Creates a new file under a random name; returns its descriptor (with the
// exclusive lock) or -1 with the last error set.
int CreateUniqueFile(const char16_t* pathName, const char16_t* prefix, std::u16string& name,
                     uint32_t& randomNumber) {
  if (pathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";  // 32 symbols
  const SystemCalls& sys = GetSystemCalls();
  const std::u16string stem = FolderPrefix(pathName, prefix);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    unsigned char random[kRandomCharacters];
    if (sys.random(random, sizeof random) != 0) {
      file_detail::SetLastErrorFromErrno(errno);
      return -1;
    }
    name = stem;
    randomNumber = 0;
    for (unsigned char byte : random) {
      // The low five bits pick one of 32 symbols, each equally likely since 256 is a multiple of
      // 32: byte 0x2A gives index 10, the letter A.
      name.push_back(static_cast<char16_t>(kAlphabet[byte & 31]));
      randomNumber = randomNumber * 31 + byte;
    }
    name += u".tmp";
    // Checked before the file exists, so that a name too long for the caller's buffer leaves no
    // file behind.
    if (name.size() + 1 > MAX_PATH) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return -1;
    }
    std::string path;
    if (!file_detail::ToNativePath(name.c_str(), path)) {
      SetLastError(ERROR_INVALID_NAME);
      return -1;
    }
    int fd;
    do {
      // O_EXCL makes the open fail with EEXIST if the name is in use, even by a symbolic link, so
      // an existing file is never opened here. Mode 0600 limits access to the owner.
      fd = sys.open(path.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                    0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // taken or planted: try another name
      file_detail::SetLastErrorForPath(errno, path);
      return -1;
    }
    if (!file_detail::PrepareDescriptor(fd, true, false)) {
      // PrepareDescriptor has already closed the descriptor, so only the name is left to remove.
      // The error is kept across the cleanup so that the caller learns why the preparation failed.
      const uint32_t error = GetLastError();
      sys.unlink(path.c_str());
      SetLastError(error);
      return -1;
    }
    // GetTempFileNameW returns 0 for failure, so a number that comes out as 0 is changed to 1.
    if (randomNumber == 0) randomNumber = 1;
    return fd;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return -1;
}

}  // namespace

uint32_t GetTempPathW(uint32_t bufferLength, char16_t* buffer) {
  const std::u16string folder = TempFolder();
  const auto length = static_cast<uint32_t>(folder.size());
  // The two results count differently: for "/tmp/" a buffer that is too small gives 6, the size
  // needed with the zero, and success gives 5, the length without it.
  if (buffer == nullptr || bufferLength < length + 1) {
    SetLastError(ERROR_SUCCESS);
    return length + 1;
  }
  folder.copy(buffer, folder.size());
  buffer[length] = 0;
  SetLastError(ERROR_SUCCESS);
  return length;
}

uint32_t GetTempFileNameW(const char16_t* pathName, const char16_t* prefix, uint32_t unique,
                          char16_t* tempFileName) {
  if (pathName == nullptr || tempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With a number given, the name is only composed: no file is created or looked for. Four hex
  // digits show the low 16 bits, so 0x12345 yields "2345" while the full number is returned.
  if (unique != 0) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string name = FolderPrefix(pathName, prefix);
    for (int shift = 12; shift >= 0; shift -= 4) {
      name.push_back(static_cast<char16_t>(kHex[(unique >> shift) & 0xF]));
    }
    name += u".tmp";
    if (!CopyName(name, tempFileName)) return 0;
    SetLastError(ERROR_SUCCESS);
    return unique;
  }
  std::u16string name;
  uint32_t number = 0;
  const int fd = CreateUniqueFile(pathName, prefix, name, number);
  if (fd < 0) return 0;
  // The empty file stays on disk to reserve the name; closing it releases the lock, so the caller
  // can open it by name.
  GetSystemCalls().close(fd);
  CopyName(name, tempFileName);  // fits: checked before the create
  SetLastError(ERROR_SUCCESS);
  return number;
}

HANDLE CreateTempFileW(const char16_t* pathName, const char16_t* prefix, char16_t* tempFileName) {
  if (tempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string name;
  uint32_t number = 0;
  // The descriptor stays open from creation to the returned handle, so the exclusive lock is held
  // without a gap until the caller closes it.
  const int fd = CreateUniqueFile(pathName, prefix, name, number);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  CopyName(name, tempFileName);
  SetLastError(ERROR_SUCCESS);
  return file_detail::HandleFromDescriptor(fd);
}

}  // namespace hx::dsc::osdep::winapi
