// A measurement to write, built from CSV text: channel names from the
// header, values per record, units and X axis from the options, and
// malformed input refused with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tools/psmtool/CsvImport.h"
#include "tools/psmtool/CsvReader.h"
#include "tools/psmtool/Selection.h"

namespace psmtool {
namespace {

// Runs the import on text held in memory; without options the defaults of CsvImportOptions apply.
psm::host::MeasurementSpec Import(const std::string& text, const CsvImportOptions& options = {}) {
  std::istringstream in(text);
  return ReadCsvMeasurement(in, options);
}

TEST(CsvImport, ChannelsFromTheHeaderAndValuesFromTheRecords) {
  CsvImportOptions options;
  options.groupName = "Run1";
  // The key "2" matches no heading and is taken as an index from 0: the unit lands on the third
  // channel, whose made-up name, Channel_3, counts from 1. The literal is split before the C
  // because C is a hex digit and would be read as part of the escape.
  options.units = {{"Speed", "km/h"},
                   {"2",
                    "\xC2\xB0"
                    "C"}};
  options.x0 = 10;
  options.deltaX = 0.25;
  // The byte order mark must not end up in the first name, and the quoted comma must not split the
  // second. In the last record " 5 " is read as 5 in spite of its spaces, the empty field becomes
  // NaN and -1e3 becomes -1000.
  const auto measurement =
      Import("\xEF\xBB\xBFSpeed,\"Temp, inside\",,x\r\n1,2,3,4\r\n\r\n 5 ,,-1e3,nan\r\n", options);
  ASSERT_EQ(measurement.groups.size(), 1u);
  const auto& g = measurement.groups[0];
  EXPECT_EQ(g.name, "Run1");
  ASSERT_EQ(g.channels.size(), 4u);
  EXPECT_EQ(g.channels[0].name, "Speed");
  EXPECT_EQ(g.channels[1].name, "Temp, inside");
  EXPECT_EQ(g.channels[2].name, "Channel_3");  // an empty heading
  EXPECT_EQ(g.channels[3].name, "x");
  EXPECT_EQ(g.channels[0].unit, "km/h");
  EXPECT_EQ(g.channels[2].unit,
            "\xC2\xB0"
            "C");
  EXPECT_EQ(g.channels[1].unit, "");
  for (const auto& c : g.channels) {
    EXPECT_EQ(c.x0, 10);
    EXPECT_EQ(c.deltaX, 0.25);
    EXPECT_EQ(c.samples, 0);
    ASSERT_EQ(c.values.size(), 2u);  // the empty line is passed over
  }
  EXPECT_EQ(g.channels[0].values, (std::vector<double>{1, 5}));
  EXPECT_EQ(g.channels[1].values[0], 2);
  // NaN is unequal to itself, so channels holding one are checked value by value instead of as a
  // whole vector.
  EXPECT_TRUE(std::isnan(g.channels[1].values[1]));  // empty field
  EXPECT_EQ(g.channels[2].values, (std::vector<double>{3, -1000}));
  EXPECT_TRUE(std::isnan(g.channels[3].values[1]));
}

// A pair of quotes is a record with one empty field, unlike a blank line, which is passed over.
// Dropping it would leave 2 values instead of 3 and move the 3 up one place.
TEST(CsvImport, QuotedEmptyFieldOfOneColumnIsNaN) {
  const auto measurement = Import("v\n1\n\"\"\n3\n");
  const auto& v = measurement.groups[0].channels[0].values;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(std::isnan(v[1]));
}

TEST(CsvImport, RefusesMalformedInputNamingTheLine) {
  const struct {
    std::string text;
    uint64_t line;
    std::string what;
  } cases[] = {
      {"", 1, "no header row naming the channels"},
      {"\n\n", 3, "no header row naming the channels"},
      {"a,b\n", 2, "no values after the header row"},
      {"\na,b\n\n\n", 5, "no values after the header row"},
      {"a,b\n1,2\n3\n", 3, "1 field where the header row has 2"},
      {"a,b\n1,2,3\n", 2, "3 fields where the header row has 2"},
      {"a,b\n1,2\n4,x\n", 3,
       "field 2 (\"x\") is not a number; for a text that stands for no value give --na-values x"},
      {"a,b\n1,2\n4,1.5.2\n", 3, "field 2 (\"1.5.2\") is not a number"},
      {"a,b\n1,2\n4,\"1,5\"\n", 3,
       "field 2 (\"1,5\") is not a number; for a decimal comma give --decimal ,"},
      {"\"long\nname\",b\n1,2\n\"3\",x\n", 4,
       "field 2 (\"x\") is not a number; for a text that stands for no value give --na-values x"},
      {"a,b\n1,\"2\n", 2, "quoted field not closed"},
      {"a,b\n1,2\"\n", 2, "quote inside an unquoted field"},
  };
  for (const auto& c : cases) {
    try {
      Import(c.text);
      // Not fatal, so the cases after an accepted one still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const CsvError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.text;
      EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + c.what);
    }
  }
}

// The text itself is sound, so the error is a SelectionError and not a CsvError, which would name
// a line.
TEST(CsvImport, UnitOfAnUnknownChannelIsAUsageError) {
  CsvImportOptions options;
  options.units = {{"nope", "V"}};
  EXPECT_THROW(Import("a,b\n1,2\n", options), SelectionError);
}

// The first equals sign divides the option, so a unit may contain more of them: a=b=c is channel a
// with unit b=c. The unit may be empty, the name may not.
TEST(CsvImport, UnitOptions) {
  EXPECT_EQ(ParseUnitOption("Speed=km/h"), (std::pair<std::string, std::string>{"Speed", "km/h"}));
  EXPECT_EQ(ParseUnitOption("a=b=c"), (std::pair<std::string, std::string>{"a", "b=c"}));
  EXPECT_EQ(ParseUnitOption("a="), (std::pair<std::string, std::string>{"a", ""}));
  EXPECT_THROW(ParseUnitOption("=V"), SelectionError);
  EXPECT_THROW(ParseUnitOption("V"), SelectionError);
}

// The text is 2 + 10000 * 2 = 20002 bytes. How often progress is reported is left open, but the
// counts must not fall and the last must be the full size.
TEST(CsvImport, ReportsProgressInBytes) {
  std::string text = "a\n";
  for (int i = 0; i < 10000; ++i) text += "1\n";
  std::istringstream in(text);
  std::vector<uint64_t> seen;
  ReadCsvMeasurement(in, {}, [&](uint64_t bytes) { seen.push_back(bytes); });
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), text.size());
}

// A separator wins by giving the same number of fields on each line. In the second case the commas
// number 0, 2 and 0 while the semicolons number 1 on each line; in the last the commas number 1, 1
// and 2.
TEST(CsvImport, SniffsTheFieldSeparator) {
  const struct {
    const char* head;
    char separator;
  } cases[] = {
      {"a,b\n1,2\n", ','},
      {"a;b\n1,5;2,25\n3;4\n", ';'},  // decimal commas do not split evenly
      {"a\tb\tc\n1\t2\t3\n", '\t'},
      {"\"x;y\",b\n1,2\n", ','},         // a separator in quotes does not count
      {"single\n1\n2\n", ','},           // one column: the comma
      {"a;b\n1;2\n3;4\n5;", ';'},        // the cut last line is not looked at
      {"a,b;c\n1,2;3\n4,5,6;7\n", ';'},  // the one that splits evenly
  };
  for (const auto& c : cases) EXPECT_EQ(SniffDelimiter(c.head), c.separator) << c.head;
}

TEST(CsvImport, TextAsTheCodePageHoldsIt) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xC2\xB0"
       "C",
       "caf\xC3\xA9 \xC2\xB0"
       "C"},                                 // Latin-1
      {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},  // the euro sign has a place
      {"\xCE\x94p", "?p"},
      {"\xE6\xB8\xA9\xE5\xBA\xA6", "??"},
      {"\xF0\x9F\x98\x80!", "?!"},
      {"cut \xE6\xB8", "cut ?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsWritten(c.text), c.written) << c.text;
    // FitsCodePage has to be true exactly when AsWritten changes nothing. The std::string makes
    // this a comparison of content, not of pointers.
    EXPECT_EQ(FitsCodePage(c.text), std::string(c.text) == c.written) << c.text;
  }
}

}  // namespace
}  // namespace psmtool
