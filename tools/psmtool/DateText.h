// Dates and times given on the command line.
#pragma once

#include <optional>
#include <string_view>

#include "host/Client.h"

namespace psmtool {

// "YYYY-MM-DD", optionally followed (after a space or 'T') by "hh:mm",
// "hh:mm:ss" or "hh:mm:ss.f..." (any number of fraction digits): a valid
// calendar date of the years 1 to 9999 and a time of day from 00:00:00 to
// 23:59:59.999... No value for anything else.
std::optional<psm::host::DateTime> ParseDateTime(std::string_view text);

}  // namespace psmtool
