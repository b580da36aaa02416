// A temporary file made on first use, without a name in the folder from then
// on (it is unlinked as soon as it is open), and gone when the holder closes
// it.
#pragma once

#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file {

class FileIOTmpPtr {
 public:
  FileIOTmpPtr() = default;
  FileIOTmpPtr(const FileIOTmpPtr&) = delete;
  FileIOTmpPtr& operator=(const FileIOTmpPtr&) = delete;
  // Closes and releases the file, if one was made.
  ~FileIOTmpPtr();

  // The first call creates a new empty file named "HX..." in the temporary
  // folder, open for reading and writing, and removes the name; later calls
  // return the same object. GetName tells the name it had.
  // Failures: -4 "Counld not determine temp path!", -4 "Counld not determine
  // temp file name!".
  IFileIO* Get();

 private:
  IFileIO* file_ = nullptr;
};

}  // namespace hx::util::file
