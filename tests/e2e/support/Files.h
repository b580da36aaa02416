// Files of the end-to-end tests: a private folder per test, the bytes of a
// file, and expected measurement file texts written line by line.
//
// For the whole program TMPDIR names a private folder, so the spill files
// the library's writer makes there can be counted (and must be gone after
// every write).
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace psm::e2e {

// The bundled examples folder of the source tree.
std::filesystem::path ExamplesFolder();

// A new empty folder for one test (inside the private temporary folder),
// removed with everything in it when the object goes.
class ScratchFolder : public psm::test::ScratchFolder {
 public:
  ScratchFolder() : psm::test::ScratchFolder("scratch") {}
  std::string File(std::string_view name) const { return (Path() / name).string(); }
};

// Files left in the temporary folder that TMPDIR names.
size_t TemporaryFiles();

using psm::test::ReadBytes;
using psm::test::WriteBytes;

// A file text from its lines: every '|' becomes `separator` and every line
// ends with CR LF.
std::string PsmText(std::initializer_list<std::string_view> lines, char separator = '\t');
std::string PsmText(const std::vector<std::string>& lines, char separator = '\t');

// The lines of the global header that the library writes for a new file
// (mode One), with `date` as YYYY/MM/DD and `time` as hh:mm:ss.fff; the
// Operator and Description lines only when their texts are not empty.
std::vector<std::string> HeaderLines(std::string_view separatorName, bool multiHeadings,
                                     std::string_view date, std::string_view time,
                                     std::string_view author = {},
                                     std::string_view description = {});

}  // namespace psm::e2e
