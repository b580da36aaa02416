// Helpers of the column reader, guesser and writer tests: a private
// temporary folder, references that give themselves back, and a check of the
// file library's exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hx/dsc/Ref.h"
#include "hx/dsc/StringBase.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempFolderRedirect.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file::testing {

// Holds one reference of any of the layer's reference-counted objects.
template <class Object>
using Ref = dsc::Ref<Object>;

// The platform's temporary folder redirected to a new empty directory of
// its own for the lifetime of the object (removed afterwards).
class TemporaryFolder {
 public:
  const std::filesystem::path& Path() const { return folder_.Path(); }
  // The regular files in the folder.
  std::vector<std::filesystem::path> Files() const;
  // The files of this process that were made in the folder and have lost
  // their name since, as paths under /proc/self/fd that read them.
  std::vector<std::filesystem::path> UnnamedOpenFiles() const;

 private:
  psm::test::ScratchFolder folder_{"columns_tmp"};
  psm::test::TempFolderRedirect redirect_{folder_.Path()};
};

// The file's bytes.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Little-endian bytes of UTF-16 units, and narrow text as units.
std::vector<uint8_t> Utf16LeBytes(std::u16string_view units);
std::u16string Widen(std::string_view text);

// The call throws hx::util::file::Exception with the status and message.
template <class Call>
void ExpectFileError(Call&& call, tStatus status, std::u16string_view message) {
  try {
    call();
    ADD_FAILURE() << "no exception; expected status " << status;
  } catch (const Exception& error) {
    EXPECT_EQ(error.GetStatus(), status);
    EXPECT_EQ(std::u16string(error.GetMessage().View()), std::u16string(message));
  }
}

}  // namespace hx::util::file::testing
