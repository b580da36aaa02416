// The platform layer's temporary folder (TMPDIR, asked through the table of
// system calls) redirected to a folder while the object lives, so that every
// temporary file the code makes lands where a test can count it. One at a
// time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hx/dsc/osdep/winapi/SystemCalls.h"

namespace psm::test {

class TempFolderRedirect {
 public:
  explicit TempFolderRedirect(const std::filesystem::path& folder);
  ~TempFolderRedirect();
  TempFolderRedirect(const TempFolderRedirect&) = delete;
  TempFolderRedirect& operator=(const TempFolderRedirect&) = delete;

 private:
  std::optional<hx::dsc::osdep::winapi::SystemCallsOverride> override_;
};

}  // namespace psm::test
