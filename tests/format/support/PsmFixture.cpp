/*
 * Gives each test a numbered data folder under one scratch root shared by the whole program, and
 * turns text, time stamps and channels into values that tests can compare. A global environment
 * sets g_root before the first fixture reads it and points temporary files at the root's tmp
 * folder. After each test that folder is checked twice, for names left in it and for descriptors
 * still open below it, because a deleted but open file shows only in the second check.
 */
#include "tests/format/support/PsmFixture.h"

#include <bit>
#include <cmath>
#include <optional>

#include "tests/support/ScratchFolder.h"
#include "tests/support/TempFolderRedirect.h"

namespace hx::test {
namespace {

namespace fs = std::filesystem;

fs::path g_root;
int g_testNumber = 0;

std::vector<std::string> TempEntries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(g_root / "tmp")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Temporary files still open that have lost their name already.
int OpenTempFiles() {
  int open = 0;
  std::error_code error;
  // The closing slash limits the prefix match to entries inside the folder; a sibling such as
  // "tmp2" would not count.
  const std::string folder = (g_root / "tmp").string() + "/";
  // Linux keeps the old path, with " (deleted)" appended, as the link target of an unlinked open
  // file, so matching only the start of the path finds it.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(folder, 0) == 0) ++open;
  }
  return open;
}

class PsmEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_.emplace("hx-format-test");
    g_root = root_->Path();
    fs::create_directories(g_root / "tmp");
    fs::create_directories(g_root / "data");
    redirect_.emplace(g_root / "tmp");
  }

  void TearDown() override {
    // Undone in the reverse order of SetUp: the redirect ends while the folder it points to still
    // has its owner.
    redirect_.reset();
    root_.reset();
  }

 private:
  std::optional<psm::test::ScratchFolder> root_;
  std::optional<psm::test::TempFolderRedirect> redirect_;
};

// Registered during static initialisation, so it is in place before the tests run; googletest
// takes ownership and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PsmEnvironment);

}  // namespace

void PsmTest::SetUp() {
  // The number grows before use, so the first test gets data/1, and no two tests in a run share a
  // folder.
  data_ = g_root / "data" / std::to_string(++g_testNumber);
  fs::create_directories(data_);
}

void PsmTest::TearDown() {
  const std::vector<std::string> left = TempEntries();
  EXPECT_TRUE(left.empty()) << "temporary files left behind: " << left.size();
  EXPECT_EQ(OpenTempFiles(), 0) << "temporary files left open";
  std::error_code ignored;
  fs::remove_all(data_, ignored);
}

dsc::WString PsmTest::WidePath(const std::string& name) const {
  return W(Path(name).string());
}

dsc::WString PsmTest::Put(const std::string& name, std::string_view bytes) const {
  WriteBytes(Path(name), bytes);
  return WidePath(name);
}

void PsmTest::WriteBytes(const fs::path& path, std::string_view bytes) {
  psm::test::WriteBytes(path, bytes);
}

std::string PsmTest::ReadBytes(const fs::path& path) {
  return psm::test::ReadBytes(path);
}

std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Each "\n" gains a "\r", even after an existing one: "a\nb" becomes "a\r\nb", but "a\r\nb"
    // would become "a\r\r\nb".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

dsc::WString W(std::string_view ascii) {
  dsc::WString out;
  // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9
  // where char is signed.
  for (char c : ascii) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string Narrow(const dsc::WString& text) {
  std::string out;
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

util::conv::TimeStamp Stamp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                            int32_t second, double fraction) {
  util::conv::TimeStamp time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.fraction = fraction;
  return time;
}

std::vector<double> ReadAll(IDataChannel& channel) {
  std::vector<double> values(channel.GetValueCount());
  uint32_t read = 0;
  if (!values.empty()) {
    channel.ReadValues(0, static_cast<uint32_t>(values.size()), read, values.data());
  }
  // Cut to the count reported by the channel, so a short read shows as a smaller vector instead of
  // trailing zeros.
  values.resize(read);
  return values;
}

ChannelSnapshot Snapshot(IDataChannel& channel) {
  ChannelSnapshot snapshot;
  snapshot.kind = channel.GetKind();
  snapshot.dataType = channel.GetDataType();
  dsc::WString text;
  channel.GetName(text);
  snapshot.name = Narrow(text);
  channel.GetUnit(text);
  snapshot.unit = Narrow(text);
  channel.GetXDimension(text);
  snapshot.xDimension = Narrow(text);
  channel.GetXUnit(text);
  snapshot.xUnit = Narrow(text);
  channel.GetDate(snapshot.date);
  snapshot.x0 = channel.GetX0();
  snapshot.deltaX = channel.GetDeltaX();
  snapshot.samples = channel.GetSamples();
  snapshot.values = ReadAll(channel);
  return snapshot;
}

::testing::AssertionResult SameValues(const std::vector<double>& expected,
                                      const std::vector<double>& actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "expected " << expected.size() << " values, got " << actual.size();
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    // Comparing bits tells 0.0 from -0.0, which == would treat as equal; NaN needs its own branch
    // because its payload may differ.
    const bool same = std::isnan(expected[i]) ? std::isnan(actual[i])
                                              : std::bit_cast<uint64_t>(expected[i]) ==
                                                    std::bit_cast<uint64_t>(actual[i]);
    if (!same) {
      return ::testing::AssertionFailure()
             << "value " << i << ": expected " << expected[i] << ", got " << actual[i];
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace hx::test

namespace hx::util::conv {

void PrintTo(const TimeStamp& time, std::ostream* out) {
  *out << time.year << "-" << time.month << "-" << time.day << " " << time.hour << ":"
       << time.minute << ":" << time.second << " +" << time.fraction;
}

}  // namespace hx::util::conv
