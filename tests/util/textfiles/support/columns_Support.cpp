/*
 * Looks into the temporary folder, both at files with a name and at open ones already unlinked,
 * and converts between bytes, narrow text and UTF-16 units for comparisons.
 */
#include "tests/util/textfiles/support/columns_Support.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hx::util::file::testing {

std::vector<std::filesystem::path> TemporaryFolder::Files() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(Path())) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::vector<std::filesystem::path> TemporaryFolder::UnnamedOpenFiles() const {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  // The slash keeps out a sibling folder whose name merely begins with this one's.
  const std::string folder = Path().string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // A descriptor whose link cannot be read is passed over instead of failing the search.
    if (error) continue;
    // Linux appends " (deleted)", ten characters, to the link target of an open file that has lost
    // its name.
    if (target.rfind(folder, 0) == 0 && target.size() > 10 &&
        target.compare(target.size() - 10, 10, " (deleted)") == 0) {
      found.push_back(entry.path());
    }
  }
  return found;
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
  // Going through unsigned char keeps byte 0xE4 as 0x00E4; a signed char would widen to 0xFFE4.
  for (char c : text) units.push_back(static_cast<unsigned char>(c));
  return units;
}

}  // namespace hx::util::file::testing
