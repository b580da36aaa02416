#include "fuzz/support/PrivateFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "host/HostServices.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "plugin/HostServices.h"

namespace psm::fuzz {
namespace {

namespace winapi = hx::dsc::osdep::winapi;
std::string g_tempText;

const char* PrivateGetenv(const char* name) {
  if (std::strcmp(name, "TMPDIR") == 0) return g_tempText.c_str();
  return winapi::RealSystemCalls().getenv(name);
}

}  // namespace

PrivateFolder& PrivateFolder::Get() {
  static PrivateFolder folder;
  return folder;
}

PrivateFolder::PrivateFolder() {
  namespace fs = std::filesystem;
  root_ = fs::temp_directory_path() / ("psm-fuzz-" + std::to_string(std::random_device{}()));
  data_ = root_ / "data";
  temp_ = root_ / "tmp";
  fs::create_directories(data_);
  fs::create_directories(temp_);
  g_tempText = temp_.string();
  winapi::SystemCalls table = winapi::GetSystemCalls();
  table.getenv = PrivateGetenv;
  // Lives as long as the process: the folder's table stays installed.
  static winapi::SystemCallsOverride guard(table);
}

PrivateFolder::~PrivateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path PrivateFolder::Put(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path path = data_ / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
  return path;
}

void PrivateFolder::CheckTemporaryFolderEmpty() const {
  if (!std::filesystem::is_empty(temp_)) {
    std::fprintf(stderr, "temporary file left behind in %s\n", temp_.c_str());
    std::abort();
  }
}

void StoreHostServices() {
  static bool stored = [] {
    auto* host = psm::host::HostServices::Create();
    const bool ok = DataCache::plugin::StoreHostServices(host);
    host->Release();
    return ok;
  }();
  if (!stored) std::abort();
}

}  // namespace psm::fuzz
