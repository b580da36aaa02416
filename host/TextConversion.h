// Text between a host program (UTF-8) and the plug-in (UTF-16).
#pragma once

#include <string>
#include <string_view>

namespace psm::host {

// UTF-8 to UTF-16; a stray byte becomes U+FFFD.
std::u16string Utf16(const std::string& text);

// UTF-16 to UTF-8; surrogate pairs are joined, a lone surrogate is encoded
// as it is.
std::string Utf8(std::u16string_view text);

}  // namespace psm::host
