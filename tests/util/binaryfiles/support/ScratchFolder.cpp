/*
 * Sets up one scratch root for the whole test program and a data folder under it for each test. A
 * global environment creates the root with its tmp and data subfolders, publishes the root's path
 * in g_root and then starts the redirect to tmp. The fixture and the folder functions build their
 * paths from g_root, so they are of use only once that SetUp has run. Leftover temporary files are
 * reported after each test and again at the end.
 */
#include "tests/util/binaryfiles/support/ScratchFolder.h"

#include <fstream>
#include <optional>

#include "tests/support/ScratchFolder.h"
#include "tests/support/TempFolderRedirect.h"

namespace hx::util::file::test {
namespace {

namespace fs = std::filesystem;

fs::path g_root;

class ScratchEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_.emplace("hx-binaryfiles-test");
    g_root = root_->Path();
    fs::create_directories(g_root / "tmp");
    fs::create_directories(g_root / "data");
    ASSERT_TRUE(TempFolderEntries().empty());
    redirect_.emplace(g_root / "tmp");
  }

  void TearDown() override {
    // The reverse of SetUp: the redirect ends first and root_ last, so that the listing is taken
    // while root_ still holds the folder.
    redirect_.reset();
    const std::vector<std::string> left = TempFolderEntries();
    std::string names;
    for (const std::string& name : left) names += name + " ";
    EXPECT_TRUE(left.empty()) << "temporary files left behind: " << names;
    root_.reset();
  }

 private:
  std::optional<psm::test::ScratchFolder> root_;
  std::optional<psm::test::TempFolderRedirect> redirect_;
};

// GoogleTest takes ownership of the environment; registering it during static initialisation needs
// no change to main.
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
  // The suite's name keeps equal test names in two suites apart. A parameterised test's name
  // contains a slash and gives a nested folder, whose parents create_directories makes.
  data_ = g_root / "data" / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(data_);
  fs::create_directories(data_);
}

void ScratchTest::TearDown() {
  const std::vector<std::string> left = TempFolderEntries();
  std::string names;
  for (const std::string& name : left) names += name + " ";
  EXPECT_TRUE(left.empty()) << "temporary files left behind: " << names;
  // Removed once reported, so that one test's leftovers do not fail the tests after it.
  for (const std::string& name : left) fs::remove(TempFolder() / name);
  // With an error code remove_all reports a failure there instead of throwing out of TearDown.
  std::error_code ignored;
  fs::remove_all(data_, ignored);
}

dsc::WString ScratchTest::Name(const std::string& name) const {
  return dsc::WString(Data(name).u16string());
}

void ScratchTest::WriteBytes(const fs::path& path, const std::string& bytes) {
  psm::test::WriteBytes(path, bytes);
}

std::string ScratchTest::ReadBytes(const fs::path& path) {
  return psm::test::ReadBytes(path);
}

bool CanReadUnreadableFiles(const fs::path& folder) {
  const fs::path probe = folder / "unreadable-probe";
  std::ofstream(probe) << "x";
  fs::permissions(probe, fs::perms::none);
  // Permission bits do not bind root, so only a real attempt to open the file tells.
  const bool readable = std::ifstream(probe).is_open();
  fs::remove(probe);
  return readable;
}

}  // namespace hx::util::file::test
