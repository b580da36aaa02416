// Private folders for tests: a fresh folder of a test's own under the
// system's temporary folder, removed with everything in it when the holder
// goes, and the bytes of files in it. Header only and built on the standard
// library alone, so that the tests of every layer and the host programs use
// the same one.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace psm::test {

class ScratchFolder {
 public:
  // `stem` starts the folder's name; a random number and a counter make it
  // unique across the test programs that run side by side.
  explicit ScratchFolder(std::string_view stem = "psm-test") {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      path_ = base /
              (std::string(stem) + "-" + std::to_string(random()) + "-" + std::to_string(attempt));
      if (std::filesystem::create_directories(path_)) break;
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Names of what lies directly in the folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Replaces the file's content; throws std::runtime_error when it cannot.
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The file's content; empty for a file that cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace psm::test
