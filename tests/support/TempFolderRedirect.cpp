/*
 * Swaps the getenv entry in the table of system calls for one that answers TMPDIR from a global
 * string and passes other names to the real call.
 */
#include "tests/support/TempFolderRedirect.h"

#include <cstring>

namespace psm::test {

namespace {

namespace winapi = hx::dsc::osdep::winapi;

// The folder TMPDIR names while a redirection lives.
std::string g_folder;

const char* RedirectedGetenv(const char* name) {
  if (std::strcmp(name, "TMPDIR") == 0) return g_folder.c_str();
  return winapi::RealSystemCalls().getenv(name);
}

}  // namespace

TempFolderRedirect::TempFolderRedirect(const std::filesystem::path& folder) {
  // Filled before the override is installed, so the first lookup already finds the folder.
  g_folder = folder.string();
  winapi::SystemCalls table = winapi::GetSystemCalls();
  table.getenv = RedirectedGetenv;
  override_.emplace(table);
}

TempFolderRedirect::~TempFolderRedirect() {
  override_.reset();
}

}  // namespace psm::test
