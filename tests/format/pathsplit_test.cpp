// Splitting paths into folder, name and extension. There is no drive and only
// '/' separates folders; ':' and '\' belong to file names.
#include "format/PathSplit.h"

#include <gtest/gtest.h>

#include <string>

namespace rsx_1_0 {
namespace {

std::u16string Str(const hx::dsc::WString& text) {
  return std::u16string(text.View());
}

TEST(PathSplit, Table) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
    const char16_t* name;
    const char16_t* extension;
  };
  const Case cases[] = {
      {u"/data/x.psm", u"/data/", u"x", u".psm"},
      // ':' and '\' are ordinary characters.
      {u"/data/2024-03-05T14:07:09.psm", u"/data/", u"2024-03-05T14:07:09", u".psm"},
      {u"C:\\data\\x.psm", u"", u"C:\\data\\x", u".psm"},
      {u"/a\\b/c:d.e", u"/a\\b/", u"c:d", u".e"},
      {u":x.psm", u"", u":x", u".psm"},
      {u"/data/a.b\\c", u"/data/", u"a", u".b\\c"},
      // Two dots in the file name: the extension starts at the last.
      {u"/data/run.2024.psm", u"/data/", u"run.2024", u".psm"},
      // A dot only in a folder name: no extension.
      {u"/data.v2/readme", u"/data.v2/", u"readme", u""},
      {u"a.b/c", u"a.b/", u"c", u""},
      {u"/data.v2/", u"/data.v2/", u"", u""},
      {u"/a/.hidden", u"/a/", u"", u".hidden"},
      {u"/a/b.", u"/a/", u"b", u"."},
      {u"x.psm", u"", u"x", u".psm"},
      {u"x", u"", u"x", u""},
      {u"", u"", u"", u""},
      {u"/", u"/", u"", u""},
      {u"//x.y", u"//", u"x", u".y"},
      {u"a/b/c", u"a/b/", u"c", u""},
      {u"/data/my file.psm", u"/data/", u"my file", u".psm"},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    const std::string label = testing::PrintToString(std::u16string(c.path));
    EXPECT_EQ(Str(parts.folder), c.folder) << label;
    EXPECT_EQ(Str(parts.name), c.name) << label;
    EXPECT_EQ(Str(parts.extension), c.extension) << label;
    EXPECT_EQ(Str(FileNameOf(c.path)), std::u16string(c.name) + c.extension) << label;
  }
}

}  // namespace
}  // namespace rsx_1_0
