// A private folder for one fuzzing process: the library's temporary files
// go there (TMPDIR as the platform layer reads it), and a target writes its
// input files there. Removed at exit.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace psm::test {
class ScratchFolder;
}

namespace psm::fuzz {

class PrivateFolder {
 public:
  // The folder of this process, made on first use.
  static PrivateFolder& Get();

  const std::filesystem::path& Data() const { return data_; }
  // Writes the bytes as a file of the data folder and returns its path.
  std::filesystem::path Put(const std::string& name, std::string_view bytes) const;
  // Aborts when a temporary file is left behind.
  void CheckTemporaryFolderEmpty() const;

 private:
  PrivateFolder();
  ~PrivateFolder();
  std::unique_ptr<test::ScratchFolder> root_;
  std::filesystem::path data_, temp_;
};

// Stores a reference host's services object for the plug-in (once).
void StoreHostServices();

}  // namespace psm::fuzz
