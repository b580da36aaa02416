/*
 * Gives a fuzzing process one folder for its input files and another that temporary files are
 * redirected to. The first Get creates both and then installs the redirection, so it has to come
 * before the code under test makes temporary files. The emptiness check belongs after an input's
 * objects are gone.
 */
#include "fuzz/support/PrivateFolder.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "host/HostServices.h"
#include "plugin/HostServices.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempFolderRedirect.h"

namespace psm::fuzz {

PrivateFolder& PrivateFolder::Get() {
  static PrivateFolder folder;
  return folder;
}

PrivateFolder::PrivateFolder() : root_(std::make_unique<test::ScratchFolder>("psm-fuzz")) {
  data_ = root_->Path() / "data";
  temp_ = root_->Path() / "tmp";
  std::filesystem::create_directories(data_);
  std::filesystem::create_directories(temp_);
  // Lives as long as the process: the redirection stays installed.
  static test::TempFolderRedirect redirect(temp_);
}

// Defined here because destroying root_ needs the complete ScratchFolder, which the header only
// declares.
PrivateFolder::~PrivateFolder() = default;

std::filesystem::path PrivateFolder::Put(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path path = data_ / name;
  try {
    test::WriteBytes(path, bytes);
  } catch (const std::runtime_error&) {
    std::abort();
  }
  return path;
}

void PrivateFolder::CheckTemporaryFolderEmpty() const {
  if (!std::filesystem::is_empty(temp_)) {
    std::fprintf(stderr, "temporary file left behind in %s\n", temp_.c_str());
    std::abort();
  }
}

void StoreHostServices() {
  // The initialiser runs once, and its result is kept for later calls.
  static bool stored = [] {
    auto* host = psm::host::HostServices::Create();
    const bool ok = DataCache::plugin::StoreHostServices(host);
    host->Release();
    return ok;
  }();
  if (!stored) std::abort();
}

}  // namespace psm::fuzz
