// The CSV writer: quoting only where needed, and text that the reader gives
// back field for field.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tools/psmtool/CsvReader.h"
#include "tools/psmtool/CsvWriter.h"

namespace psmtool {
namespace {

// These tests append fields and records to a string with AppendCsvField and AppendCsvRecord, then
// compare the text with a literal or feed it to CsvReader. A separator, quote, carriage return or
// newline puts a field in quotes, with inner quotes doubled; spaces and bytes beyond ASCII do not.
TEST(CsvWriter, QuotesOnlyWhereNeeded) {
  const struct {
    std::string field, written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"l1\nl2", "\"l1\nl2\""},
      {"cr\r", "\"cr\r\""},
      {" spaced ", " spaced "},
      {"semi;colon", "semi;colon"},
      {"\xC2\xB0"
       "C",
       "\xC2\xB0"
       "C"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvField(out, c.field);
    EXPECT_EQ(out, c.written) << c.field;
  }
  // Quoting follows the separator passed in: the same text stays bare in the table above.
  std::string semicolon;
  AppendCsvField(semicolon, "semi;colon", ';');
  EXPECT_EQ(semicolon, "\"semi;colon\"");
}

TEST(CsvWriter, RecordOfOneEmptyFieldIsNotAnEmptyLine) {
  std::string out;
  // A lone empty field needs its quotes because its record would otherwise be a blank line; with
  // two fields the comma already marks the record.
  AppendCsvRecord(out, {""});
  AppendCsvRecord(out, {"", ""});
  AppendCsvRecord(out, {"a", "b,c"});
  EXPECT_EQ(out, "\"\"\n,\na,\"b,c\"\n");
}

TEST(CsvWriter, ReaderGivesBackWhatWasWritten) {
  std::mt19937 random(7);
  // The last two bytes form one UTF-8 letter but are drawn separately, so the round trip must work
  // on bytes, not characters.
  const std::string alphabet = "ab ,\"\r\n;\xC3\xA9";
  std::vector<std::vector<std::string>> records;
  std::string text;
  for (int r = 0; r < 500; ++r) {
    std::vector<std::string> fields(1 + random() % 5);
    for (auto& f : fields)
      for (unsigned n = random() % 6; n > 0; --n) f += alphabet[random() % alphabet.size()];
    AppendCsvRecord(text, fields);
    records.push_back(fields);
  }
  std::istringstream in(text);
  CsvReader reader(in);
  std::vector<std::string> fields;
  for (const auto& expected : records) {
    ASSERT_TRUE(reader.Next(fields));
    ASSERT_EQ(fields, expected);
  }
  // The newline after the last record must not read as one more record.
  EXPECT_FALSE(reader.Next(fields));
}

}  // namespace
}  // namespace psmtool
