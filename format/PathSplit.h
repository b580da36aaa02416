// Splitting a file path into folder, name and extension. Paths have no drive
// and only '/' separates folders: ':' and '\' are ordinary characters of a
// file name.
#pragma once

#include <string_view>

#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

struct PathParts {
  // Up to and including the last '/'; empty when there is none.
  hx::dsc::WString folder;
  // Between the folder and the extension.
  hx::dsc::WString name;
  // From the last '.' after the folder to the end; empty when the name holds
  // no '.'.
  hx::dsc::WString extension;
};

PathParts SplitPath(std::u16string_view path);

// Name followed by extension: the path without its folder.
hx::dsc::WString FileNameOf(std::u16string_view path);

}  // namespace rsx_1_0
