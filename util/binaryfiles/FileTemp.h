// A new file beside another, under a unique "HX" name made by an exclusive
// create, that replaces the other file when complete and is deleted when it
// does not.
#pragma once

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/FileBase.h"

namespace hx::util::file::bin {

class FileTemp {
 public:
  // A new empty file in folder; -4 "Counld not determine temp file name!"
  // when none can be made.
  explicit FileTemp(const dsc::WString& folder);
  FileTemp(const FileTemp&) = delete;
  FileTemp& operator=(const FileTemp&) = delete;
  // Deletes the file unless it has replaced another.
  ~FileTemp();

  FileBase& Base() { return base_; }
  const dsc::WString& GetName() const { return base_.IO().GetName(); }

  // Closes the file and renames it to target, replacing that file; failure:
  // -4 "unable to rename temp file!".
  void ReplaceFile(const dsc::WString& target);

  // The folder part of a path, with its separator ("./" without one).
  static dsc::WString FolderOf(const dsc::WString& path);

 private:
  FileBase base_;
  bool replaced_ = false;
};

}  // namespace hx::util::file::bin
