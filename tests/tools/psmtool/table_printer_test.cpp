// Plain-text tables: widths from the widest cell in characters, alignment,
// no trailing spaces.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/psmtool/TablePrinter.h"

namespace psmtool {
namespace {

// The widest cells set the widths: "10" gives 2, the temperature name 13 characters though it has
// 14 bytes, and "3456789" gives 7. "Unit" is wider than its cells, so the heading decides there.
// Two spaces separate the columns.
TEST(TablePrinter, AlignsColumns) {
  TablePrinter t;
  t.AddColumn("#", TablePrinter::Align::kRight);
  t.AddColumn("Channel");
  t.AddColumn("Values", TablePrinter::Align::kRight);
  t.AddColumn("Unit");
  t.AddRow({"0",
            "Temperatur \xC2\xB0"
            "C",
            "12", ""});
  t.AddRow({"10", "B", "3456789", "V"});
  // Prints as " 2" alone, as the padding of the empty cells is dropped.
  t.AddRow({"2"});  // missing cells are empty
  std::ostringstream out;
  t.Print(out);
  EXPECT_EQ(out.str(),
            " #  Channel         Values  Unit\n"
            "--  -------------  -------  ----\n"
            " 0  Temperatur \xC2\xB0"
            "C       12\n"
            "10  B              3456789  V\n"
            " 2\n");
}

TEST(TablePrinter, WidthCountsCharactersNotBytes) {
  EXPECT_EQ(TablePrinter::Width(""), 0u);
  EXPECT_EQ(TablePrinter::Width("abc"), 3u);
  EXPECT_EQ(TablePrinter::Width("\xC2\xB0"
                                "C"),
            2u);
  // Seven bytes, but one three-byte and one four-byte character.
  EXPECT_EQ(TablePrinter::Width("\xE2\x82\xAC\xF0\x9F\x98\x80"), 2u);
}

}  // namespace
}  // namespace psmtool
