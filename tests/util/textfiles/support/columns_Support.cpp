#include "tests/util/textfiles/support/columns_Support.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hx::util::file::testing {

namespace {

// The folder the redirected environment names (one TemporaryFolder at a time).
std::string gFolder;

}  // namespace

void WriteLogFileIO::WriteByteAt(const uint64_t& position, const uint8_t* value) {
  WriteAt(position, 1, value);
}

uint8_t WriteLogFileIO::ReadByteAt(const uint64_t& position) {
  uint8_t byte = 0;
  ReadAt(position, 1, &byte);
  return byte;
}

void WriteLogFileIO::Fill(const uint64_t& position, const uint64_t& count, uint8_t value) {
  const std::vector<uint8_t> filler(count, value);
  WriteAt(position, count, filler.data());
}

uint64_t WriteLogFileIO::Write(const uint64_t& count, const uint8_t* buffer) {
  writeSizes_.push_back(count);
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

uint64_t WriteLogFileIO::WriteAt(const uint64_t& position, const uint64_t& count,
                                 const uint8_t* buffer) {
  Seek(position);
  return Write(count, buffer);
}

uint64_t WriteLogFileIO::ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) {
  Seek(position);
  return Read(count, buffer);
}

uint64_t WriteLogFileIO::ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) {
  const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  read = std::min(count, available);
  if (read > 0) std::memcpy(buffer, bytes_.data() + position_, read);
  position_ += read;
  return read;
}

uint64_t WriteLogFileIO::Read(const uint64_t& count, uint8_t* buffer) {
  uint64_t read = 0;
  ReadSome(count, buffer, read);
  if (read < count) HX_FILE_THROW(kStatusReadFailed, u"Not enough bytes read from file!");
  return read;
}

uint32_t WriteLogFileIO::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

std::u16string WriteLogFileIO::Units() const {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes_.size(); i += 2) {
    units.push_back(static_cast<char16_t>(bytes_[i] | (bytes_[i + 1] << 8)));
  }
  return units;
}

TemporaryFolder::TemporaryFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "columns_tmp";
  if (test != nullptr) {
    name += std::string("_") + test->test_suite_name() + "_" + test->name();
  }
  std::replace(name.begin(), name.end(), '/', '_');
  path_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  gFolder = path_.string();
  calls_ = dsc::osdep::winapi::GetSystemCalls();
  calls_.getenv = &TemporaryFolder::GetEnvironment;
  override_ = std::make_unique<dsc::osdep::winapi::SystemCallsOverride>(calls_);
}

TemporaryFolder::~TemporaryFolder() {
  override_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const char* TemporaryFolder::GetEnvironment(const char* name) {
  if (std::strcmp(name, "TMPDIR") == 0) return gFolder.c_str();
  return dsc::osdep::winapi::RealSystemCalls().getenv(name);
}

std::vector<std::filesystem::path> TemporaryFolder::UnnamedOpenFiles() const {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (error) continue;
    const std::string text = target.string();
    const std::string folder = path_.string() + "/";
    if (text.rfind(folder, 0) == 0 && text.size() > 10 &&
        text.compare(text.size() - 10, 10, " (deleted)") == 0) {
      found.push_back(entry.path());
    }
  }
  return found;
}

std::vector<std::filesystem::path> TemporaryFolder::Files() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Utf16LeBytes(std::u16string_view units) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

std::u16string Widen(std::string_view text) {
  std::u16string units;
  for (char c : text) units.push_back(static_cast<unsigned char>(c));
  return units;
}

}  // namespace hx::util::file::testing
