// A plain-text table: a header row and rows of cells, columns as wide as
// their widest cell (counted in characters of UTF-8 text), two spaces
// between columns, numbers aligned to the right.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace psmtool {

class TablePrinter {
 public:
  enum class Align { kLeft, kRight };

  void AddColumn(std::string title, Align align = Align::kLeft);
  // A row with one cell per column; missing cells are empty.
  void AddRow(std::vector<std::string> cells);

  // Writes the header, a rule of dashes and the rows; no trailing spaces.
  void Print(std::ostream& out) const;

  // Characters of a UTF-8 text (bytes that do not continue a sequence).
  static size_t Width(const std::string& text);

 private:
  struct Column {
    std::string title;
    Align align;
  };
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace psmtool
