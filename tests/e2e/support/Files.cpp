#include "e2e/support/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace psm::e2e {

namespace fs = std::filesystem;

namespace {

// Made once per program, before any test runs; removed after the last.
class PrivateTemporaryFolder final : public ::testing::Environment {
 public:
  PrivateTemporaryFolder() {
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      path_ = base /
              ("psm-e2e-" + std::to_string(std::random_device()()) + "-" + std::to_string(attempt));
      if (fs::create_directory(path_)) break;
    }
    // The library asks for TMPDIR on each temporary file it makes.
    setenv("TMPDIR", path_.c_str(), 1);
  }
  // After the last test; and at exit for a run that runs no test (a
  // listing).
  void TearDown() override { Remove(); }
  ~PrivateTemporaryFolder() override { Remove(); }
  const fs::path& Path() const { return path_; }

 private:
  void Remove() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  fs::path path_;
};

PrivateTemporaryFolder& Temporary() {
  static PrivateTemporaryFolder* folder = [] {
    auto* f = new PrivateTemporaryFolder();
    ::testing::AddGlobalTestEnvironment(f);  // gtest owns and deletes it
    return f;
  }();
  return *folder;
}

// Sets TMPDIR before main runs any test.
const bool kTemporaryReady = (Temporary(), true);

}  // namespace

fs::path ExamplesFolder() {
  return fs::path(PSM_SOURCE_DIR) / "examples";
}

size_t TemporaryFiles() {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(Temporary().Path()))
    if (entry.is_regular_file()) ++n;
  return n;
}

std::string PsmText(const std::vector<std::string>& lines, char separator) {
  std::string text;
  for (const std::string& line : lines) {
    for (char c : line) text += c == '|' ? separator : c;
    text += "\r\n";
  }
  return text;
}

std::string PsmText(std::initializer_list<std::string_view> lines, char separator) {
  return PsmText(std::vector<std::string>(lines.begin(), lines.end()), separator);
}

std::vector<std::string> HeaderLines(std::string_view separatorName, bool multiHeadings,
                                     std::string_view date, std::string_view time,
                                     std::string_view author, std::string_view description) {
  std::vector<std::string> lines = {
      "Plimsor Measurement|",
      "Writer_Version|0.92",
      "Reader_Version|1",
      "Separator|" + std::string(separatorName),
      std::string("Multi_Headings|") + (multiHeadings ? "Yes" : "No"),
      "X_Columns|One",
      "Time_Pref|Relative",
  };
  if (!author.empty()) lines.push_back("Operator|" + std::string(author));
  if (!description.empty()) lines.push_back("Description|" + std::string(description));
  lines.push_back("Date|" + std::string(date));
  lines.push_back("Time|" + std::string(time));
  lines.push_back("***End_of_Header***|");
  return lines;
}

}  // namespace psm::e2e
