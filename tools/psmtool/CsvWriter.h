// Writes records of comma-separated text that CSV readers take as they are.
// Records end with LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psmtool {

// Appends `field`, quoted (quotes inside doubled) when it holds the
// separator, a quote, CR or LF.
void AppendCsvField(std::string& out, std::string_view field, char separator = ',');

// Appends one record and its line end. A record of one empty field is
// written as "" so that it does not read as an empty line, which readers
// skip.
void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields,
                     char separator = ',');

}  // namespace psmtool
