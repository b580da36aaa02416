#include "format/PathSplit.h"

#include <cstddef>

namespace rsx_1_0 {

PathParts SplitPath(std::u16string_view path) {
  const size_t separator = path.rfind(u'/');
  const size_t nameStart = separator == std::u16string_view::npos ? 0 : separator + 1;
  size_t dot = path.rfind(u'.');
  // A dot in a folder name is not the start of an extension.
  if (dot == std::u16string_view::npos || dot < nameStart) dot = path.size();

  PathParts parts;
  parts.folder.assign(path.substr(0, nameStart));
  parts.name.assign(path.substr(nameStart, dot - nameStart));
  parts.extension.assign(path.substr(dot));
  return parts;
}

hx::dsc::WString FileNameOf(std::u16string_view path) {
  const PathParts parts = SplitPath(path);
  return parts.name + parts.extension;
}

}  // namespace rsx_1_0
