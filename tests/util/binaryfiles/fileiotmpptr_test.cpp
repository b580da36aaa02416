// FileIOTmpPtr: made on first use in the temporary folder from one
// exclusive create, the same object afterwards, deleted with its holder.
#include "util/binaryfiles/FileIOTmpPtr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "tests/util/binaryfiles/support/FileErrors.h"
#include "tests/util/binaryfiles/support/ScratchFolder.h"
#include "tests/util/binaryfiles/support/SystemFaults.h"

namespace hx::util::file {
namespace {

namespace fs = std::filesystem;
namespace winapi = dsc::osdep::winapi;
using test::SystemFaults;

// prefix, twelve characters of 0-9 and A-V, ".tmp".
bool IsTempName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < prefix.size() + 12; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'V'))) return false;
  }
  return name.compare(prefix.size() + 12, 4, ".tmp") == 0;
}

class FileIOTmpPtrTest : public test::ScratchTest {};

TEST_F(FileIOTmpPtrTest, FirstUseCreatesAFileWhoseNameIsGoneAtOnce) {
  FileIOTmpPtr temp;
  EXPECT_TRUE(test::TempFolderEntries().empty());  // nothing before first use
  SystemFaults faults;
  IFileIO* file = temp.Get();
  ASSERT_NE(file, nullptr);
  // One open: the exclusive create, whose descriptor the object keeps.
  EXPECT_EQ(faults.Calls(SystemFaults::kOpen), 1);
  EXPECT_EQ(temp.Get(), file);
  EXPECT_EQ(faults.Calls(SystemFaults::kOpen), 1);

  const fs::path path = fs::path(std::u16string(file->GetName().View()));
  EXPECT_EQ(path.parent_path(), test::TempFolder());
  EXPECT_TRUE(IsTempName(path.filename().string(), "HX"));
  // Nothing under the name while the file is used: a killed process leaves
  // nothing behind.
  EXPECT_TRUE(test::TempFolderEntries().empty());

  const uint8_t data[] = {1, 2, 3};
  file->WriteAt(0, 3, data);
  EXPECT_EQ(file->GetSize(), 3u);
  EXPECT_EQ(file->ReadByteAt(2), 3);
}

TEST_F(FileIOTmpPtrTest, UnusedHolderMakesNoFile) {
  { FileIOTmpPtr temp; }
  EXPECT_TRUE(test::TempFolderEntries().empty());
}

TEST_F(FileIOTmpPtrTest, FailedCloseStillDeletesTheFile) {
  {
    SystemFaults faults;  // outlives the holder
    FileIOTmpPtr temp;
    temp.Get();
    faults.Fail(SystemFaults::kClose, 1, EIO);
  }
  EXPECT_TRUE(test::TempFolderEntries().empty());
}

TEST_F(FileIOTmpPtrTest, NoFileNameGivesMinus4) {
  FileIOTmpPtr temp;
  SystemFaults faults;
  faults.Fail(SystemFaults::kOpen, 1, EACCES);
  EXPECT_FILE_ERROR(temp.Get(), kStatusCannotOpen, "Counld not determine temp file name!");
}

const char* g_longTmpdir = nullptr;

const char* LongGetenv(const char* name) {
  if (std::strcmp(name, "TMPDIR") == 0) return g_longTmpdir;
  return winapi::RealSystemCalls().getenv(name);
}

TEST_F(FileIOTmpPtrTest, NoTempPathGivesMinus4) {
  // A temporary folder whose name does not fit the 260 units of the buffer.
  const fs::path deep =
      DataFolder() / std::string(120, 'a') / std::string(120, 'b') / std::string(60, 'c');
  fs::create_directories(deep);
  const std::string deepText = deep.string();
  g_longTmpdir = deepText.c_str();
  winapi::SystemCalls table = winapi::GetSystemCalls();
  table.getenv = LongGetenv;
  winapi::SystemCallsOverride guard(table);
  FileIOTmpPtr temp;
  EXPECT_FILE_ERROR(temp.Get(), kStatusCannotOpen, "Counld not determine temp path!");
}

}  // namespace
}  // namespace hx::util::file
