/*
 * Creates a temporary file, offers it as a FileBase to fill, and ends by renaming it over a target
 * or deleting it in the destructor. replaced_ decides between the two and is set only after the
 * rename has succeeded, so a failed ReplaceFile still leads to deletion.
 */
#include "util/binaryfiles/FileTemp.h"

#include "hx/dsc/osdep/winapi/TempFile.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileWin32IO.h"

namespace hx::util::file::bin {

namespace winapi = dsc::osdep::winapi;
using dsc::WString;

namespace {

IFileIO* CreateIn(const WString& folder) {
  char16_t name[winapi::MAX_PATH];
  const winapi::HANDLE handle = winapi::CreateTempFileW(folder.c_str(), u"HX", name);
  if (handle == winapi::INVALID_HANDLE_VALUE) {
    HX_FILE_THROW(kStatusCannotOpen, u"Counld not determine temp file name!");
  }
  return CreateFileIOFromHandle(WString(name), handle);
}

}  // namespace

FileTemp::FileTemp(const WString& folder) : base_(CreateIn(folder), false, 0) {}

FileTemp::~FileTemp() {
  if (replaced_) return;
  // Exceptions are stopped here, because one that left the destructor would end the program.
  try {
    base_.IO().Delete();
  } catch (const Exception&) {
    try {
      base_.IO().Delete();  // the failed close left it closed
    } catch (const Exception&) {
    }
  }
}

void FileTemp::ReplaceFile(const WString& target) {
  base_.IO().Close();
  if (winapi::_wrename(GetName().c_str(), target.c_str()) != 0) {
    HX_FILE_THROW(kStatusCannotOpen, u"unable to rename temp file!");
  }
  replaced_ = true;
}

// The separator is kept: "data/a.bin" gives "data/", and "a.bin" gives "./".
WString FileTemp::FolderOf(const WString& path) {
  const WString::size_type separator = path.rfind(u'/');
  if (separator == WString::npos) return WString(u"./");
  return path.substr(0, separator + 1);
}

}  // namespace hx::util::file::bin
