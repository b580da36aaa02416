// The temporary folder and unique temporary files: TMPDIR or /tmp, names
// nobody can guess or plant, owner-only files from an exclusive create whose
// handle is the one handed out.
#include "hx/dsc/osdep/winapi/TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "hx/dsc/osdep/winapi/Error.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "tests/support/ScratchFolder.h"

namespace hx::dsc::osdep::winapi {
namespace {

namespace fs = std::filesystem;

// prefix, twelve characters of 0-9 and A-V, ".tmp".
bool IsTempName(const std::string& name, const std::string& prefix) {
  // The 16 is twelve random characters plus the four of ".tmp", so a name with prefix "HX" has 18.
  // Checking the size first keeps the indexing and the last compare inside the string.
  if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < prefix.size() + 12; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'V'))) return false;
  }
  return name.compare(prefix.size() + 12, 4, ".tmp") == 0;
}

// Not owned: the text must outlive the calls that read it, so SetUp points it at a member and not
// at a temporary.
const char* g_tmpdir = nullptr;  // what TMPDIR reads as
int g_fixedRandomCalls = 0;      // so many random calls give all-zero bytes
int g_lastOpenFlags = 0;
uint32_t g_lastOpenMode = 0;

const char* FakeGetenv(const char* name) {
  if (std::strcmp(name, "TMPDIR") == 0) return g_tmpdir;
  return RealSystemCalls().getenv(name);
}

// Gives zero bytes while the counter lasts, then real random ones. A counter of 1 therefore spoils
// just the first name tried, and a large one makes each retry produce the same name again.
int FakeRandom(void* buffer, size_t count) {
  if (g_fixedRandomCalls > 0) {
    --g_fixedRandomCalls;
    std::memset(buffer, 0, count);
    return 0;
  }
  return RealSystemCalls().random(buffer, count);
}

// Sets errno as a real failing call does, since the error code the caller sees is derived from it:
// EIO becomes ERROR_IO_DEVICE.
int FailingRandom(void*, size_t) {
  errno = EIO;
  return -1;
}

// Notes the arguments and still opens the file, so a test can check both the flags asked for and
// the file that results.
int RecordingOpen(const char* path, int flags, uint32_t mode) {
  g_lastOpenFlags = flags;
  g_lastOpenMode = mode;
  return RealSystemCalls().open(path, flags, mode);
}

// Runs each test in its own scratch folder with the environment, the random source and open
// replaced by the fakes above. The guard is optional so that it can be installed in SetUp, once
// the table is ready, and taken off in TearDown, before the folder goes away.
class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fixedRandomCalls = 0;
    dirText_ = dir_.string();
    g_tmpdir = dirText_.c_str();
    // Starts from a copy of the live table, so entries that are not replaced keep working.
    SystemCalls fake = GetSystemCalls();
    fake.getenv = FakeGetenv;
    fake.random = FakeRandom;
    fake.open = RecordingOpen;
    guard_.emplace(fake);
  }
  void TearDown() override { guard_.reset(); }

  std::u16string Folder() const { return dir_.u16string() + u"/"; }

  static std::u16string TempPath() {
    char16_t buffer[MAX_PATH];
    const uint32_t length = GetTempPathW(MAX_PATH, buffer);
    return std::u16string(buffer, length);
  }

  // symlink_status looks at the entry itself and not at what a link points to; the mask drops
  // anything that is not a permission bit.
  static fs::perms Permissions(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
  }

  psm::test::ScratchFolder scratch_{"hx-tempfile"};
  // Initialised from scratch_, so it must stay declared after it.
  const fs::path dir_ = scratch_.Path();
  std::string dirText_;
  std::optional<SystemCallsOverride> guard_;
};

// A folder comes back with exactly one slash at the end, whether or not TMPDIR had one. A value
// that is unset, empty or not a folder falls back to /tmp/ without leaving an error code.
TEST_F(TempFileTest, TempPathIsTmpdirWhenItNamesAFolderElseTmp) {
  std::ofstream(dir_ / "file") << "x";
  // These strings are named because the rows keep only pointers into them.
  const std::string withSlash = dirText_ + "/";
  const std::string aFile = (dir_ / "file").string();
  const std::string missing = (dir_ / "missing").string();
  const std::u16string tmp = u"/tmp/";
  struct Case {
    const char* label;
    const char* tmpdir;
    std::u16string expected;
  };
  const Case cases[] = {
      {"folder", dirText_.c_str(), Folder()},
      {"folder with slash", withSlash.c_str(), Folder()},
      {"unset", nullptr, tmp},
      {"empty", "", tmp},
      {"a file", aFile.c_str(), tmp},
      {"missing", missing.c_str(), tmp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_tmpdir = c.tmpdir;
    EXPECT_EQ(TempPath(), c.expected);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  }
}

TEST_F(TempFileTest, TempPathTellsTheSizeNeededWhenTheBufferIsSmall) {
  // The size needed counts the terminator, while the length returned on success does not: for
  // "/tmp/" that would be 6 and 5.
  const auto needed = static_cast<uint32_t>(Folder().size() + 1);
  // Filled beforehand, so that a partial write into a buffer that is too small would show.
  char16_t small[4] = {u'a', u'b', u'c', 0};
  EXPECT_EQ(GetTempPathW(4, small), needed);
  EXPECT_EQ(std::u16string(small), u"abc");
  EXPECT_EQ(GetTempPathW(0, nullptr), needed);
  char16_t exact[MAX_PATH];
  EXPECT_EQ(GetTempPathW(needed, exact), needed - 1);
}

TEST_F(TempFileTest, CreatedFileIsNewOwnerOnlyAndHeldExclusively) {
  // With a umask of 077 even a request for 0666 would end up as 0600. Clearing it shows the mode
  // the function itself asks for.
  const mode_t previous = ::umask(0);
  char16_t name[MAX_PATH];
  const HANDLE handle = CreateTempFileW(Folder().c_str(), u"HX", name);
  ::umask(previous);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  const std::u16string text(name);
  ASSERT_EQ(text.substr(0, Folder().size()), Folder());
  const fs::path path(text);
  EXPECT_TRUE(IsTempName(path.filename().string(), "HX"));
  EXPECT_EQ(Permissions(path), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::file_size(path), 0u);
  // O_EXCL makes the create fail on any existing entry, links included, and O_CLOEXEC keeps the
  // descriptor from programs started later.
  EXPECT_EQ(g_lastOpenFlags & (O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC),
            O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
  EXPECT_EQ(g_lastOpenMode, 0600u);

  // The handle reads and writes, and nobody else can open the file.
  uint32_t moved = 0;
  EXPECT_TRUE(WriteFile(handle, "data", 4, &moved, nullptr));
  // The second open offers to share reading and is refused all the same, because the first handle
  // shares nothing.
  EXPECT_EQ(CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(handle);
  EXPECT_EQ(fs::file_size(path), 4u);
}

// Both files exist at the same time with the same folder and prefix, so only the random part can
// tell them apart.
TEST_F(TempFileTest, NamesDiffer) {
  char16_t first[MAX_PATH];
  char16_t second[MAX_PATH];
  const HANDLE a = CreateTempFileW(Folder().c_str(), u"HX", first);
  const HANDLE b = CreateTempFileW(Folder().c_str(), u"HX", second);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_NE(std::u16string(first), std::u16string(second));
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(TempFileTest, PlantedNamesAreSkippedNotOpened) {
  // The all-zero random bytes give this name.
  const fs::path planted = dir_ / "HX000000000000.tmp";
  const fs::path target = dir_ / "victim";
  // The link dangles on purpose: an open that followed it would create "victim", which is checked
  // below.
  fs::create_symlink(target, planted);
  // The first try hits the planted name; the second gets real random bytes and succeeds.
  g_fixedRandomCalls = 1;
  char16_t name[MAX_PATH];
  const HANDLE handle = CreateTempFileW(Folder().c_str(), u"HX", name);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  EXPECT_NE(fs::path(std::u16string(name)), planted);
  EXPECT_FALSE(fs::exists(target));  // the link was not followed
  EXPECT_TRUE(fs::is_symlink(planted));
}

TEST_F(TempFileTest, GivesUpWhenEveryNameIsTaken) {
  std::ofstream(dir_ / "HX000000000000.tmp") << "mine";
  // More zero fills than the function makes attempts, so it never reaches a free name and has to
  // stop by itself.
  g_fixedRandomCalls = 1000;
  char16_t name[MAX_PATH];
  EXPECT_EQ(CreateTempFileW(Folder().c_str(), u"HX", name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  std::ifstream in(dir_ / "HX000000000000.tmp");
  // The file that was in the way is neither truncated nor overwritten.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
}

TEST_F(TempFileTest, Failures) {
  char16_t name[MAX_PATH];
  EXPECT_EQ(CreateTempFileW(nullptr, u"HX", name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // 250 units, a slash, 18 for the file name and a terminator make 270 before the scratch folder
  // is counted, too many for the buffer. The folder does not exist either, so this error also
  // shows that the length is checked before the create.
  const std::u16string longFolder = Folder() + std::u16string(250, u'x') + u"/";
  EXPECT_EQ(CreateTempFileW(longFolder.c_str(), u"HX", name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  const std::u16string missing = Folder() + u"missing/";
  EXPECT_EQ(CreateTempFileW(missing.c_str(), u"HX", name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  SystemCalls failing = GetSystemCalls();
  failing.random = FailingRandom;
  // Nests inside the fixture's guard and ends with the test body, before TearDown removes the
  // outer one.
  SystemCallsOverride guard(failing);
  EXPECT_EQ(CreateTempFileW(Folder().c_str(), u"HX", name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
  // None of the failures above may leave a file behind.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TempFileTest, TempFileNameWithoutNumberCreatesTheFile) {
  const mode_t previous = ::umask(0);
  char16_t name[MAX_PATH];
  // The folder is given without a slash at the end, so the function has to add one. A number of 0
  // asks it to pick a name and create the file.
  const uint32_t number = GetTempFileNameW(dir_.u16string().c_str(), u"HXYZ", 0, name);
  ::umask(previous);
  EXPECT_NE(number, 0u);
  // The inner braces matter: with parentheses this line would declare a function.
  const fs::path path(std::u16string{name});
  EXPECT_EQ(path.parent_path(), dir_);
  // At most three units of the prefix are used.
  EXPECT_TRUE(IsTempName(path.filename().string(), "HXY"));
  EXPECT_EQ(Permissions(path), fs::perms::owner_read | fs::perms::owner_write);
  // Closed again: anybody may open it now.
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
}

TEST_F(TempFileTest, TempFileNameWithNumberOnlyFormsTheName) {
  char16_t name[MAX_PATH];
  // Only the low 16 bits go into the name, 0x1234A giving 234A, while the return value is the
  // whole number.
  EXPECT_EQ(GetTempFileNameW(Folder().c_str(), u"HX", 0x1234A, name), 0x1234Au);
  EXPECT_EQ(std::u16string(name), Folder() + u"HX234A.tmp");
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace hx::dsc::osdep::winapi
