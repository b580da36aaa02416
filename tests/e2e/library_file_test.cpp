// The built library file as a host sees it without loading it: exported
// symbols and the two resource sections.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened records a failure and gives an empty vector. Binary mode keeps the
// bytes as they are, which the comparison with the section contents needs.
std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the whole file in memory and finds everything by offsets into it. Pointers returned by
// Find point into the section table of this object and are valid as long as it lives.
class ElfFile {
 public:
  // The order is fixed: the file header gives the place and number of the section headers, so it
  // is copied out first. Copying with memcpy avoids reading the structures through pointers that
  // may not be aligned for them.
  explicit ElfFile(const std::string& path) : bytes_(ReadFile(path)) {
    EXPECT_GE(bytes_.size(), sizeof(Elf64_Ehdr));
    std::memcpy(&header_, bytes_.data(), sizeof header_);
    EXPECT_EQ(0, std::memcmp(header_.e_ident, ELFMAG, SELFMAG));
    EXPECT_EQ(ELFCLASS64, header_.e_ident[EI_CLASS]);
    sections_.resize(header_.e_shnum);
    std::memcpy(sections_.data(), bytes_.data() + header_.e_shoff,
                sections_.size() * sizeof(Elf64_Shdr));
  }

  // A section stores its name as an offset into the string table section that e_shstrndx selects.
  // The names there end in a zero byte, which is where the string stops.
  std::string SectionName(const Elf64_Shdr& section) const {
    const Elf64_Shdr& names = sections_[header_.e_shstrndx];
    return bytes_.data() + names.sh_offset + section.sh_name;
  }

  const Elf64_Shdr* Find(const std::string& name) const {
    for (const auto& s : sections_)
      if (SectionName(s) == name) return &s;
    return nullptr;
  }

  // The length is passed explicitly because the contents may hold zero bytes, as the icon does.
  std::string Contents(const Elf64_Shdr& section) const {
    return std::string(bytes_.data() + section.sh_offset, section.sh_size);
  }

  // Names of the dynamic symbols the library defines.
  std::set<std::string> DefinedDynamicSymbols() const {
    std::set<std::string> names;
    for (const auto& s : sections_) {
      if (s.sh_type != SHT_DYNSYM) continue;
      // For a symbol table, sh_link is the index of the string table that holds its names.
      const Elf64_Shdr& strings = sections_[s.sh_link];
      // Entry 0 is the reserved null symbol, so counting starts at 1. With 24 bytes an entry, a
      // table of 240 bytes has 10 entries and indexes 1 to 9 are read.
      for (size_t i = 1; i < s.sh_size / sizeof(Elf64_Sym); ++i) {
        Elf64_Sym sym;
        std::memcpy(&sym, bytes_.data() + s.sh_offset + i * sizeof(Elf64_Sym), sizeof sym);
        // Undefined symbols are the ones the library imports from elsewhere.
        if (sym.st_shndx == SHN_UNDEF) continue;
        names.insert(bytes_.data() + strings.sh_offset + sym.st_name);
      }
    }
    return names;
  }

 private:
  std::vector<char> bytes_;
  Elf64_Ehdr header_{};
  std::vector<Elf64_Shdr> sections_;
};

// Comparing whole sets fails on an extra export as well as on a missing one. The _ZTI and _ZTS
// names are the type information and type name of the two exception types, which a host needs to
// catch them by type.
TEST(LibraryFile, ExportsExactlyTheEntryPointsAndExceptionTypes) {
  ElfFile lib(PSM_PLUGIN_PATH);
  const std::set<std::string> expected = {
      "QDX_130_DriverInit",           "QDX_130_QDP",
      "_ZTIN9DataCache10cErrCodeDaE", "_ZTSN9DataCache10cErrCodeDaE",
      "_ZTIN9DataCache10ToIntMsgDaE", "_ZTSN9DataCache10ToIntMsgDaE"};
  EXPECT_EQ(expected, lib.DefinedDynamicSymbols());
}

TEST(LibraryFile, ResourceSectionsHoldExactlyTheResourceBytes) {
  ElfFile lib(PSM_PLUGIN_PATH);
  struct Case {
    const char* section;
    const char* file;
  };
  for (const Case& c : {Case{".rsrc.ICON_RESOURCE.5001.1033", "/resources/psm.ico"},
                        Case{".rsrc.STPFILES.5002.1033", "/resources/browser.stp"}}) {
    SCOPED_TRACE(c.section);
    const Elf64_Shdr* section = lib.Find(c.section);
    ASSERT_NE(nullptr, section);
    const auto expected = ReadFile(std::string(PSM_SOURCE_DIR) + c.file);
    // The lengths are compared too, so padding or a terminating zero in the section would fail.
    EXPECT_EQ(std::string(expected.begin(), expected.end()), lib.Contents(*section));
  }
}

TEST(LibraryFile, IconHoldsFourImages) {
  ElfFile lib(PSM_PLUGIN_PATH);
  const Elf64_Shdr* section = lib.Find(".rsrc.ICON_RESOURCE.5001.1033");
  ASSERT_NE(nullptr, section);
  const std::string icon = lib.Contents(*section);
  ASSERT_GE(icon.size(), 6u);
  uint16_t header[3];
  std::memcpy(header, icon.data(), sizeof header);
  EXPECT_EQ(0, header[0]);  // reserved
  EXPECT_EQ(1, header[1]);  // icon
  // This stops the test on any other count, since the loop below reads four directory entries.
  ASSERT_EQ(4, header[2]);
  for (int i = 0; i < 4; ++i) {
    uint32_t sizeAndOffset[2];
    // The directory follows the 6-byte header in entries of 16 bytes, with size and offset at
    // bytes 8 and 12 of each. For image 2 the pair is read from 6 + 32 + 8 = 46.
    std::memcpy(sizeAndOffset, icon.data() + 6 + i * 16 + 8, sizeof sizeAndOffset);
    // Widening to 64 bits keeps the sum from wrapping: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits
    // and pass.
    EXPECT_LE(uint64_t{sizeAndOffset[0]} + sizeAndOffset[1], icon.size()) << "image " << i;
  }
}

// Each text may stand anywhere in the section; their order is not checked.
TEST(LibraryFile, BrowserConfigurationIsTheStepText) {
  ElfFile lib(PSM_PLUGIN_PATH);
  const Elf64_Shdr* section = lib.Find(".rsrc.STPFILES.5002.1033");
  ASSERT_NE(nullptr, section);
  const std::string text = lib.Contents(*section);
  for (const char* needle :
       {"ISO-10303-21;", "FILE_DESCRIPTION(('STEP Export'),'2;1');",
        "'Wed, 20. Aug 2003 / 09:53:51'", "FILE_SCHEMA(('InstanceBrowserConfigurationVer_0_2'));",
        "#4=GLOBALCONFIGURATION('DefaultGlobalConfiguration',",
        "#5=LOCALUSER('DefaultLocalUser',(),$,$,'DefaultLocalUser');", "END-ISO-10303-21;"}) {
    EXPECT_NE(std::string::npos, text.find(needle)) << needle;
  }
}

}  // namespace
