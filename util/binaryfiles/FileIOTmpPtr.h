// A temporary file made on first use and deleted when the holder goes.
#pragma once

#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file {

class FileIOTmpPtr {
 public:
  FileIOTmpPtr() = default;
  FileIOTmpPtr(const FileIOTmpPtr&) = delete;
  FileIOTmpPtr& operator=(const FileIOTmpPtr&) = delete;
  // Deletes and releases the file, if one was made.
  ~FileIOTmpPtr();

  // The first call creates a new empty file named "HX..." in the temporary
  // folder, open for reading and writing; later calls return the same object.
  // Failures: -4 "Counld not determine temp path!", -4 "Counld not determine
  // temp file name!".
  IFileIO* Get();

 private:
  IFileIO* file_ = nullptr;
};

}  // namespace hx::util::file
