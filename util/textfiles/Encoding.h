// Character encodings of the text files the delimited text layer reads and
// writes. The layer never guesses an encoding: its owner names it.
#pragma once

#include <cstdint>

namespace hx::util::file {

using Encoding = uint32_t;

// UTF-16 little-endian, one code unit per character, no byte-order mark.
inline constexpr Encoding kEncodingUtf16 = 1;
// The system ANSI code page, one byte per character.
inline constexpr Encoding kEncodingAnsi = 2;
// A double-byte code page given by a runtime locale (one or two bytes).
inline constexpr Encoding kEncodingMultiByte = 3;

}  // namespace hx::util::file
