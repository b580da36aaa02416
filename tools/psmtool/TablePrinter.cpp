/*
 * Collects a whole table in memory and prints it at the end, since a column's width depends on its
 * widest cell. Columns come before rows, because a row is fitted to the columns known when it is
 * added.
 */
#include "tools/psmtool/TablePrinter.h"

#include <algorithm>

namespace psmtool {

void TablePrinter::AddColumn(std::string title, Align align) {
  columns_.push_back({std::move(title), align});
}

void TablePrinter::AddRow(std::vector<std::string> cells) {
  // Short rows gain empty cells and surplus cells are dropped, so a cell's index stays valid for
  // widths and columns_ in Print.
  cells.resize(columns_.size());
  rows_.push_back(std::move(cells));
}

size_t TablePrinter::Width(const std::string& text) {
  // Continuation bytes look like 10xxxxxx: "µs" is C2 B5 73 and counts as 2.
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

void TablePrinter::Print(std::ostream& out) const {
  std::vector<size_t> widths;
  for (const auto& c : columns_) widths.push_back(Width(c.title));
  for (const auto& row : rows_)
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));

  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) {
      // Cannot wrap below zero: widths already covers every title and row.
      const size_t pad = widths[i] - Width(cells[i]);
      if (i) text += "  ";
      // Titles stand where their column's values stand.
      if (columns_[i].align == Align::kRight) text.append(pad, ' ');
      text += cells[i];
      if (columns_[i].align == Align::kLeft) text.append(pad, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  };

  std::vector<std::string> titles;
  std::vector<std::string> rules;
  for (size_t i = 0; i < columns_.size(); ++i) {
    titles.push_back(columns_[i].title);
    rules.push_back(std::string(widths[i], '-'));
  }
  line(titles);
  line(rules);
  for (const auto& row : rows_) line(row);
}

}  // namespace psmtool
