#include "util/binaryfiles/FileIOTmpPtr.h"

#include "hx/dsc/osdep/winapi/TempFile.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileWin32IO.h"

namespace hx::util::file {

namespace winapi = dsc::osdep::winapi;

FileIOTmpPtr::~FileIOTmpPtr() {
  if (file_ == nullptr) return;
  try {
    file_->Close();
  } catch (const Exception&) {
    // A failed close leaves the object closed.
  }
  file_->Release();
}

IFileIO* FileIOTmpPtr::Get() {
  if (file_ != nullptr) return file_;
  char16_t folder[winapi::MAX_PATH];
  const uint32_t length = winapi::GetTempPathW(winapi::MAX_PATH, folder);
  if (length == 0 || length >= winapi::MAX_PATH) {
    HX_FILE_THROW(kStatusCannotOpen, u"Counld not determine temp path!");
  }
  char16_t name[winapi::MAX_PATH];
  // The handle of the exclusive create is the one the file object keeps: the
  // name is never opened a second time, so nothing planted under it is used.
  const winapi::HANDLE handle = winapi::CreateTempFileW(folder, u"HX", name);
  if (handle == winapi::INVALID_HANDLE_VALUE) {
    HX_FILE_THROW(kStatusCannotOpen, u"Counld not determine temp file name!");
  }
  file_ = CreateFileIOFromHandle(dsc::WString(name), handle);
  // The name goes at once: the open handle is all the object needs, and a
  // process that is killed leaves nothing in the temporary folder.
  winapi::DeleteFileW(name);
  return file_;
}

}  // namespace hx::util::file
