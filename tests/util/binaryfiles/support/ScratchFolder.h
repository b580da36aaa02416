// Private folders for the file-layer tests. For the whole program TMPDIR
// reads as TempFolder() (through the system-call table), so every temporary
// file the code makes lands there; it must be empty after each test and at
// the end of the program. Test data lives in a fresh folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hx/dsc/StringBase.h"

namespace hx::util::file::test {

std::filesystem::path TempFolder();

// Names of what lies in TempFolder().
std::vector<std::string> TempFolderEntries();

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Data(const std::string& name) const { return data_ / name; }
  dsc::WString Name(const std::string& name) const;
  const std::filesystem::path& DataFolder() const { return data_; }

  static void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
  static std::string ReadBytes(const std::filesystem::path& path);

 private:
  std::filesystem::path data_;
};

// Whether this process can read a file that has no read permission (root).
bool CanReadUnreadableFiles(const std::filesystem::path& folder);

}  // namespace hx::util::file::test
