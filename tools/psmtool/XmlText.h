// Text for XML character data and attribute values.
#pragma once

#include <string>
#include <string_view>

namespace psmtool {

// `text` with & < > " ' written as entities; bytes that are not valid UTF-8
// and characters that XML does not allow (controls other than Tab, LF, CR)
// become U+FFFD.
std::string XmlEscaped(std::string_view text);

}  // namespace psmtool
