/*
 * Both functions append to a string the caller owns, so one buffer can gather many records; the
 * record function places separators and the line end and leaves quoting to the field function.
 */
#include "tools/psmtool/CsvWriter.h"

namespace psmtool {

void AppendCsvField(std::string& out, std::string_view field, char separator) {
  const bool quote =
      field.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // The field a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields, char separator) {
  if (fields.size() == 1 && fields[0].empty()) {
    out += "\"\"\n";
    return;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += separator;
    AppendCsvField(out, fields[i], separator);
  }
  out += '\n';
}

}  // namespace psmtool
