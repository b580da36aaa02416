#include "tests/util/binaryfiles/support/ScratchFolder.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <random>

#include "hx/dsc/osdep/winapi/SystemCalls.h"

namespace hx::util::file::test {
namespace {

namespace fs = std::filesystem;
namespace winapi = dsc::osdep::winapi;

fs::path g_root;
std::string g_tempText;

const char* PrivateGetenv(const char* name) {
  if (std::strcmp(name, "TMPDIR") == 0) return g_tempText.c_str();
  return winapi::RealSystemCalls().getenv(name);
}

class ScratchEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = fs::temp_directory_path() /
             ("hx-binaryfiles-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(g_root / "tmp");
    fs::create_directories(g_root / "data");
    g_tempText = (g_root / "tmp").string();
    ASSERT_TRUE(TempFolderEntries().empty());
    winapi::SystemCalls table = winapi::GetSystemCalls();
    table.getenv = PrivateGetenv;
    guard_.emplace(table);
  }

  void TearDown() override {
    guard_.reset();
    const std::vector<std::string> left = TempFolderEntries();
    std::string names;
    for (const std::string& name : left) names += name + " ";
    EXPECT_TRUE(left.empty()) << "temporary files left behind: " << names;
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
  }

 private:
  std::optional<winapi::SystemCallsOverride> guard_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScratchEnvironment);

}  // namespace

fs::path TempFolder() {
  return g_root / "tmp";
}

std::vector<std::string> TempFolderEntries() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(TempFolder())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

void ScratchTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  data_ = g_root / "data" / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(data_);
  fs::create_directories(data_);
}

void ScratchTest::TearDown() {
  const std::vector<std::string> left = TempFolderEntries();
  std::string names;
  for (const std::string& name : left) names += name + " ";
  EXPECT_TRUE(left.empty()) << "temporary files left behind: " << names;
  for (const std::string& name : left) fs::remove(TempFolder() / name);
  std::error_code ignored;
  fs::remove_all(data_, ignored);
}

dsc::WString ScratchTest::Name(const std::string& name) const {
  return dsc::WString(Data(name).u16string());
}

void ScratchTest::WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ScratchTest::ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool CanReadUnreadableFiles(const fs::path& folder) {
  const fs::path probe = folder / "unreadable-probe";
  std::ofstream(probe) << "x";
  fs::permissions(probe, fs::perms::none);
  const bool readable = std::ifstream(probe).is_open();
  fs::remove(probe);
  return readable;
}

}  // namespace hx::util::file::test
