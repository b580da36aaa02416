// Why the plug-in refused a file, found by looking at the file itself: the
// plug-in answers with a host code only, which tells a user little. Each
// reason says what is wrong in words that point to the fix.
#pragma once

#include <string>

namespace psmtool {

// The first problem found with `path` as a measurement file to read: no
// such file, not a regular file, no permission, empty, a first line that is
// not the identification line (quoted, shortened), a global header that
// lacks a key or holds one twice, no segment, a segment lacking a row.
// Empty when none of these is found.
std::string RefusalReason(const std::string& path);

// Why a new file cannot be written at `path`: a folder that does not exist
// or cannot be written in, a folder at the path itself. Empty when none of
// these is found.
std::string WriteRefusalReason(const std::string& path);

// `text` cut to at most `length` characters (bytes of UTF-8 sequences kept
// whole), with "..." when cut.
std::string Shortened(const std::string& text, size_t length);

}  // namespace psmtool
