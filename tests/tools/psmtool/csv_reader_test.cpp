// The CSV reader: records and fields of RFC 4180 text, line ends of every
// kind, and malformed text refused with the line of the fault.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/psmtool/CsvReader.h"

namespace psmtool {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Collects records until Next returns false. A blank line also leaves the fields empty but returns
// true, so the loop has to go by the result and not by the fields.
Records ReadAll(const std::string& text, char separator = ',') {
  std::istringstream in(text);
  CsvReader reader(in, separator);
  Records out;
  // One vector serves for all records, so Next must clear it; otherwise the blank line in
  // EmptyLineHasNoFields would show the "a" before it.
  std::vector<std::string> fields;
  while (reader.Next(fields)) out.push_back(fields);
  return out;
}

struct ReadCase {
  // Becomes part of the test's name, so it must be unique in the suite and free of spaces and
  // punctuation.
  const char* name;
  std::string text;
  Records records;
};

class CsvReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadTest, GivesTheRecords) {
  EXPECT_EQ(ReadAll(GetParam().text), GetParam().records);
}

// Three kinds of nothing are kept apart: empty text has no record, a blank line is a record
// without fields, and a pair of quotes is a record with one empty field. In OnlyDoubledQuote the
// outer two of four quotes enclose the field and the inner two stand for one. BomLikeTextKept has
// two of the three bytes of a byte order mark, which must come back as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReadTest,
    testing::Values(ReadCase{"Empty", "", {}},
                    ReadCase{"LineFeeds", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
                    ReadCase{"CrLf", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
                    ReadCase{"LoneCr", "a,b\r1,2", {{"a", "b"}, {"1", "2"}}},
                    ReadCase{"NoFinalLineEnd", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
                    ReadCase{"EmptyFields", ",a,,\n", {{"", "a", "", ""}}},
                    ReadCase{"EmptyLineHasNoFields", "a\n\nb\n", {{"a"}, {}, {"b"}}},
                    ReadCase{"QuotedEmptyIsOneField", "\"\"\n", {{""}}},
                    ReadCase{"QuotedSeparator", "\"a,b\",c\n", {{"a,b", "c"}}},
                    ReadCase{"DoubledQuotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
                    ReadCase{"OnlyDoubledQuote", "\"\"\"\"\n", {{"\""}}},
                    ReadCase{"QuotedLineEnds", "\"l1\nl2\r\nl3\",x\n", {{"l1\nl2\r\nl3", "x"}}},
                    ReadCase{"QuotedLastFieldAtEnd", "a,\"b\"", {{"a", "b"}}},
                    ReadCase{"SpacesKept", " a , b \n", {{" a ", " b "}}},
                    ReadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFname\n", {{"name"}}},
                    ReadCase{"BomLikeTextKept",
                             "\xEF\xBB"
                             "x\n",
                             {{"\xEF\xBB"
                               "x"}}},
                    ReadCase{"Utf8Kept",
                             "\xC2\xB0"
                             "C,\"\xE2\x82\xAC\"\n",
                             {{"\xC2\xB0"
                               "C",
                               "\xE2\x82\xAC"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the semicolon chosen, a comma is ordinary text, and a quoted semicolon still does not
// split.
TEST(CsvReader, OtherSeparator) {
  EXPECT_EQ(ReadAll("a;\"b;c\";d,e\n", ';'), (Records{{"a", "b;c", "d,e"}}));
}

TEST(CsvReader, RecordLinesCountLinesInsideQuotes) {
  std::istringstream in("h\n\"x\ny\"\r\n\nz\n");
  CsvReader reader(in);
  std::vector<std::string> fields;
  std::vector<uint64_t> lines;
  while (reader.Next(fields)) lines.push_back(reader.RecordLine());
  EXPECT_EQ(lines, (std::vector<uint64_t>{1, 2, 4, 5}));
  EXPECT_EQ(reader.Offset(), in.str().size());
}

struct BadCase {
  const char* name;
  std::string text;
  // The line of the fault, which need not be the first line of its record.
  uint64_t line;
  std::string what;
};

class CsvMalformedTest : public testing::TestWithParam<BadCase> {};

TEST_P(CsvMalformedTest, NamesTheLine) {
  try {
    ReadAll(GetParam().text);
    FAIL() << "accepted";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.Line(), GetParam().line);
    // The message carries the line number too, so the number and the text must agree.
    EXPECT_EQ(std::string(e.what()),
              "line " + std::to_string(GetParam().line) + ": " + GetParam().what);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvMalformedTest,
    testing::Values(
        BadCase{"QuoteInUnquoted", "a,b\n1,x\"y\n", 2, "quote inside an unquoted field"},
        BadCase{"TextAfterClosingQuote", "a\n\"b\"c,d\n", 2, "text after a closing quote"},
        BadCase{"SpaceAfterClosingQuote", "\"b\" ,d\n", 1, "text after a closing quote"},
        BadCase{"NotClosed", "a\nb\n\"open\nstill\n", 3, "quoted field not closed"},
        BadCase{"NotClosedAfterCrLf", "a\r\nb\r\n\"\r\n", 3, "quoted field not closed"},
        BadCase{"FaultAfterMultiLineField", "\"a\nb\",x\"\n", 2, "quote inside an unquoted field"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace psmtool
