// Where export writes each group's CSV file.
#include <gtest/gtest.h>

#include "tools/psmtool/ExportPaths.h"

namespace psmtool {
namespace {

using Files = std::vector<std::string>;

// A target ending in .csv or .CSV names a file, and several groups put their names before the
// extension; other targets are folders.
TEST(ExportPaths, Targets) {
  // Names become file names byte by byte: the space and both bytes of the degree sign give three
  // underscores. The second group, being unnamed, becomes group_2. A repeated A takes A_2, which
  // pushes the real A_2 to A_2_2.
  const struct {
    const char* out;
    Files groups;
    const char* folder;
    Files files;
  } cases[] = {
      {"run.csv", {"Run1"}, "", {"run.csv"}},
      {"out/run.CSV", {"Run1"}, "", {"out/run.CSV"}},
      {"out/run.csv", {"Run1", "Run2"}, "", {"out/run_Run1.csv", "out/run_Run2.csv"}},
      {"run.csv", {"a", "b"}, "", {"run_a.csv", "run_b.csv"}},
      {"dir", {"Run1"}, "dir", {"dir/Run1.csv"}},
      {"dir/",
       {"x y/z", "", ".hidden"},
       "dir/",
       {"dir/x_y_z.csv", "dir/group_2.csv", "dir/_hidden.csv"}},
      {"d", {"A", "A", "A_2", "a"}, "d", {"d/A.csv", "d/A_2.csv", "d/A_2_2.csv", "d/a.csv"}},
      {"d",
       {"Temp \xC2\xB0"
        "C"},
       "d",
       {"d/Temp___C.csv"}},
      {"d", {}, "d", {}},
  };
  for (const auto& c : cases) {
    const ExportTargets t = ExportPaths(c.out, c.groups);
    EXPECT_EQ(t.folder, c.folder) << c.out;
    EXPECT_EQ(t.files, c.files) << c.out;
  }
}

}  // namespace
}  // namespace psmtool
