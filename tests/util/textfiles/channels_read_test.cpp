// CsvChannelsImp typed reads: one value of a column per line, the per-value
// statuses, the line count and creation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/textfiles/support/columns_ChannelsFixture.h"
#include "tests/util/textfiles/support/columns_Support.h"
#include "util/textfiles/CsvFormatterImp.h"

namespace hx::util::file {
namespace {

using testing::ChannelsOverText;
using testing::ExpectFileError;
using testing::LineStarts;
using testing::MemoryFileIO;

// Marks slots that a read left alone; none of the texts contains this number.
constexpr double kUntouched = -999.0;
const std::string kThreeLines = "1\t2\n3\t4\n5\t6\n";

// readCount is the number of lines reached, not of values stored, so a line with an absent value
// is included. A status is 0 for a value, -1 for an empty field and 1 for a line that lacks the
// column. There is one status per line read, which makes the list shorter than values when count
// runs past the end.
struct DoublesCase {
  const char* name;
  std::string bytes;
  uint64_t column;
  uint64_t startLine;
  uint64_t count;
  uint64_t readCount;
  std::vector<double> values;  // count of them, kUntouched where nothing was stored
  std::vector<int32_t> statuses;
};

// Makes GoogleTest show the case's name in failure messages instead of the struct's bytes.
void PrintTo(const DoublesCase& c, std::ostream* out) {
  *out << c.name;
}

class ChannelsReadDoubles : public ::testing::TestWithParam<DoublesCase> {};

TEST_P(ChannelsReadDoubles, ValuesStatusesAndReadCount) {
  const DoublesCase& c = GetParam();
  ChannelsOverText reader(c.bytes);
  std::vector<double> values(c.count, kUntouched);
  // A start value that no case expects, so a read that leaves the count unset fails, even where 0
  // is the right answer.
  uint64_t readCount = 12345;
  reader.Channels().ReadDoubles(c.column, c.startLine, c.count, readCount, values.data());
  EXPECT_EQ(readCount, c.readCount);
  EXPECT_EQ(values, c.values);
  std::vector<int32_t> statuses;
  // The status is asked for per type, because the same field can be absent as a number and present
  // as a text.
  reader.Channels().GetValueStatus(c.column, kValueDouble, c.startLine, c.count, statuses);
  EXPECT_EQ(statuses, c.statuses);
}

// Short name that keeps the rows of the table below readable.
const double U = kUntouched;

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelsReadDoubles,
    ::testing::Values(
        DoublesCase{"SecondColumn", kThreeLines, 1, 0, 3, 3, {2, 4, 6}, {0, 0, 0}},
        DoublesCase{"FirstColumn", kThreeLines, 0, 0, 3, 3, {1, 3, 5}, {0, 0, 0}},
        DoublesCase{"MoreThanThereAre", kThreeLines, 1, 0, 5, 3, {2, 4, 6, U, U}, {0, 0, 0}},
        DoublesCase{"FromTheLastLine", kThreeLines, 1, 2, 1, 1, {6}, {0}},
        DoublesCase{"Nothing", kThreeLines, 1, 1, 0, 0, {}, {}},
        DoublesCase{"NoFinalLineEnd", "1\t2\n3\t4", 1, 0, 2, 2, {2, 4}, {0, 0}},
        DoublesCase{"EmptyField", "1\t2\n3\t\n5\t6\n", 1, 0, 3, 3, {2, U, 6}, {0, -1, 0}},
        DoublesCase{"EmptyFieldInsideTheLine", "1\t2\t3\n4\t\t6\n", 1, 0, 2, 2, {2, U}, {0, -1}},
        DoublesCase{"FewerColumns", "1\t2\n3\n5\t6\n", 1, 0, 3, 3, {2, U, 6}, {0, 1, 0}},
        DoublesCase{"FarBeyondTheColumns", "1\t2\n", 5, 0, 1, 1, {U}, {1}},
        DoublesCase{"EmptyLinesDoNotCount", "1\t2\n\n\n3\t4\r\n5\t6", 1, 1, 2, 2, {4, 6}, {0, 0}},
        DoublesCase{
            "WhitespaceAroundValues", "1\t 2.5  \n3\t-4e2\n", 1, 0, 2, 2, {2.5, -400}, {0, 0}}),
    [](const ::testing::TestParamInfo<DoublesCase>& info) { return std::string(info.param.name); });

TEST(ChannelsRead, StartLineBeyondTheSectionThrows) {
  ChannelsOverText reader(kThreeLines);
  double values[1] = {kUntouched};
  uint64_t readCount = 0;
  ExpectFileError([&] { reader.Channels().ReadDoubles(1, 3, 1, readCount, values); },
                  kStatusOutOfRange, u"Number of lines not enough for request!");
  ExpectFileError([&] { reader.Channels().ReadDoubles(0, 100, 1, readCount, values); },
                  kStatusOutOfRange, u"Number of lines not enough for request!");
  EXPECT_EQ(values[0], kUntouched);
}

// The marker is compared without regard to case and against the whole token: "NaN" matches "nan",
// while "nan1" does not. The double stored for "nan1" or the quoted token is deliberately not
// checked, only that their status is 0.
TEST(ChannelsRead, NoValueMarkerGivesStatusMinusOne) {
  ChannelsOverText reader("1\tNaN\n2\tnan1\n3\t\"nan\"\n");
  reader.Block().SetNoValueString(u"nan");
  reader.Block().SetQuote(u'"');
  double values[3] = {kUntouched, kUntouched, kUntouched};
  uint64_t readCount = 0;
  reader.Channels().ReadDoubles(1, 0, 3, readCount, values);
  EXPECT_EQ(readCount, 3u);
  EXPECT_EQ(values[0], kUntouched);
  std::vector<int32_t> statuses;
  reader.Channels().GetValueStatus(1, kValueDouble, 0, 3, statuses);
  EXPECT_EQ(statuses, (std::vector<int32_t>{-1, 0, 0})) << "quoted tokens are never the marker";

  // As texts a missing value is an empty text.
  std::vector<dsc::WString> texts(3, dsc::WString(u"-"));
  reader.Channels().ReadTexts(1, 0, 3, readCount, texts.data());
  EXPECT_EQ(texts[0], u"");
  EXPECT_EQ(texts[1], u"nan1");
  EXPECT_EQ(texts[2], u"nan");
  reader.Channels().GetValueStatus(1, kValueText, 0, 3, statuses);
  EXPECT_EQ(statuses, (std::vector<int32_t>{0, 0, 0}));
}

// Values too large for the type are cut, not refused: 70000 becomes 70000 - 65536 = 4464 as 16
// bits, and 300 becomes 300 - 256 = 44 as 8 bits. The value 9000000000 needs more than 32 bits and
// must arrive whole through the 64-bit read.
TEST(ChannelsRead, IntegerTypesKeepTheLowBits) {
  const std::string text = "70000\t300\t-1\t9000000000\n";
  ChannelsOverText reader(text);
  uint64_t readCount = 0;
  int32_t i32 = 0;
  reader.Channels().ReadInt32(0, 0, 1, readCount, &i32);
  EXPECT_EQ(i32, 70000);
  int16_t i16 = 0;
  reader.Channels().ReadInt16(0, 0, 1, readCount, &i16);
  EXPECT_EQ(i16, static_cast<int16_t>(70000 & 0xFFFF));
  uint8_t u8 = 0;
  reader.Channels().ReadUInt8(1, 0, 1, readCount, &u8);
  EXPECT_EQ(u8, 300 & 0xFF);
  int8_t i8 = 0;
  reader.Channels().ReadInt8(2, 0, 1, readCount, &i8);
  EXPECT_EQ(i8, -1);
  int64_t i64 = 0;
  reader.Channels().ReadInt64(3, 0, 1, readCount, &i64);
  EXPECT_EQ(i64, 9000000000LL);
  EXPECT_EQ(readCount, 1u);
}

TEST(ChannelsRead, FloatsAndTexts) {
  ChannelsOverText reader("a\t0.1\nb\t\n\"c d\"\t2.5\n");
  uint64_t readCount = 0;
  std::vector<float> floats(3, -1.0f);
  reader.Channels().ReadFloats(1, 0, 3, readCount, floats.data());
  EXPECT_EQ(floats, (std::vector<float>{0.1f, -1.0f, 2.5f}));
  std::vector<dsc::WString> texts(3);
  reader.Channels().ReadTexts(0, 0, 3, readCount, texts.data());
  EXPECT_EQ(texts[0], u"a");
  EXPECT_EQ(texts[1], u"b");
  EXPECT_EQ(texts[2], u"\"c d\"");  // no quote characters configured
  // An empty field is an empty text.
  std::vector<dsc::WString> second(3, dsc::WString(u"-"));
  reader.Channels().ReadTexts(1, 0, 3, readCount, second.data());
  EXPECT_EQ(second[1], u"");
  std::vector<int32_t> statuses;
  reader.Channels().GetValueStatus(1, kValueText, 0, 3, statuses);
  EXPECT_EQ(statuses, (std::vector<int32_t>{0, 0, 0}));
}

TEST(ChannelsRead, TimesIntoAnArrayAndAVector) {
  ChannelsOverText reader("2004/05/06 07:08:09\n2005/01/02 03:04:05\n");
  // Must come before the first time read, since reading times without a format throws.
  reader.Block().SetTimeFormat(u"YYYY/MM/DD hh:mm:ss");
  const conv::TimeStamp first{2004, 5, 6, 7, 8, 9, 0.0};
  const conv::TimeStamp second{2005, 1, 2, 3, 4, 5, 0.0};
  conv::TimeStamp times[2];
  uint64_t readCount = 0;
  reader.Channels().ReadTimes(0, 0, 2, readCount, times);
  EXPECT_EQ(readCount, 2u);
  EXPECT_EQ(times[0], first);
  EXPECT_EQ(times[1], second);

  std::vector<conv::TimeStamp> vector{first, first, first, first, first};
  reader.Channels().ReadTimesVector(0, 1, 4, vector);
  EXPECT_EQ(vector, std::vector<conv::TimeStamp>{second}) << "sized to 4, cut to the lines read";
  // Column 1 does not exist, yet both lines count as read, so two stamps come back. The stamp left
  // from the previous call must not survive in the first slot, unlike in the array reads, where an
  // absent value keeps the destination.
  reader.Channels().ReadTimesVector(1, 0, 2, vector);
  EXPECT_EQ(vector, std::vector<conv::TimeStamp>(2)) << "absent values stay zero stamps";
}

TEST(ChannelsRead, TimesWithoutATimeFormatThrow) {
  ChannelsOverText reader("2004/05/06 07:08:09\n");
  conv::TimeStamp time;
  uint64_t readCount = 0;
  ExpectFileError([&] { reader.Channels().ReadTimes(0, 0, 1, readCount, &time); },
                  kStatusNoTimeFormat, u"No time format set!");
}

TEST(ChannelsRead, UsesTheFormatterGiven) {
  ChannelsOverText reader("1,5\n");
  // With the tab as the only separator, "1,5" stays one field and the comma reaches the number
  // parser.
  reader.Block().SetSeparators(CharSet{u'\t'});
  CsvFormatterImp comma;
  comma.GetNumericFormat()->SetDecimalSeparator(u',');
  double value = 0;
  uint64_t readCount = 0;
  reader.Channels().ReadDoubles(0, 0, 1, readCount, &value, &comma);
  EXPECT_EQ(value, 1.5);
  // Without a formatter argument the earlier one must no longer apply: parsing stops at the comma
  // and gives 1.
  reader.Channels().ReadDoubles(0, 0, 1, readCount, &value);
  EXPECT_EQ(value, 1.0) << "the block's own formatter reads '.'";
}

TEST(ChannelsRead, SectionStartingInsideTheFile) {
  const std::string text = "head\tline\n1\t2\n3\t4\n";
  ChannelsOverText reader(text, LineStarts(text)[1]);
  double values[2] = {};
  uint64_t readCount = 0;
  reader.Channels().ReadDoubles(0, 0, 2, readCount, values);
  EXPECT_EQ(readCount, 2u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(reader.Channels().GetStartPosition(), 10u);
  EXPECT_EQ(reader.Channels().GetNumberOfLines(), 2u);
}

struct LineCountCase {
  const char* name;
  std::string bytes;
  char16_t commentSign;  // 0: none
  uint64_t lines;
};

void PrintTo(const LineCountCase& c, std::ostream* out) {
  *out << c.name;
}

class ChannelsLineCount : public ::testing::TestWithParam<LineCountCase> {};

// The comment sign is set before the first count because the result is kept. After the counters
// are cleared, the second call must answer from that result without reading or seeking in the
// file.
TEST_P(ChannelsLineCount, CountsTheSectionsLinesOnce) {
  const LineCountCase& c = GetParam();
  ChannelsOverText reader(c.bytes);
  if (c.commentSign != 0) reader.Block().SetCommentSign(c.commentSign);
  EXPECT_EQ(reader.Channels().GetNumberOfLines(), c.lines);
  reader.File().ResetCounters();
  EXPECT_EQ(reader.Channels().GetNumberOfLines(), c.lines);
  EXPECT_EQ(reader.File().BytesRead(), 0u) << "counted once";
  EXPECT_TRUE(reader.File().Seeks().empty());
}

// An empty section reports 1, the same as a section with one line, so a count of 1 does not prove
// that there is anything to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelsLineCount,
    ::testing::Values(LineCountCase{"ThreeLines", kThreeLines, 0, 3},
                      LineCountCase{"NoFinalLineEnd", "1\n2\n3", 0, 3},
                      LineCountCase{"EmptySectionReportsOne", "", 0, 1},
                      LineCountCase{"OneLine", "1", 0, 1},
                      LineCountCase{"EmptyLinesDoNotCount", "1\n\n\r\n2\n\n", 0, 2},
                      LineCountCase{"CommentLinesDoNotCount", "#a\n1\n#b\n2\n#c\n", u'#', 2}),
    [](const ::testing::TestParamInfo<LineCountCase>& info) {
      // GoogleTest needs these names to be unique and made of letters, digits and underscores.
      return std::string(info.param.name);
    });

// The section has 3 lines but 7 is reported: a given count is taken as it is and not checked
// against the text.
TEST(ChannelsLineCountGiven, IsUsedWithoutReading) {
  ChannelsOverText reader(kThreeLines, 0, 7);
  EXPECT_EQ(reader.Channels().GetNumberOfLines(), 7u);
  EXPECT_EQ(reader.File().BytesRead(), 0u);
}

TEST(ChannelsReset, StartsANewSection) {
  const std::string text = "1\t2\n3\t4\n5\t6\n7\t8\n";
  ChannelsOverText reader(text);
  double values[2] = {};
  uint64_t readCount = 0;
  reader.Channels().ReadDoubles(0, 0, 2, readCount, values);
  // Reads at two different places leave kept line positions behind, which the reset below has to
  // drop.
  reader.Channels().ReadDoubles(0, 2, 1, readCount, values);  // A: line 2 ("5 6"), B: line 3
  reader.Channels().ResetChannels(LineStarts(text)[1], 2);
  EXPECT_EQ(reader.Channels().GetStartPosition(), LineStarts(text)[1]);
  EXPECT_EQ(reader.Channels().GetNumberOfLines(), 2u);
  // Line 2 of the new section is "7 8", not the old line 2 kept in A.
  reader.Channels().ReadDoubles(1, 2, 1, readCount, values);
  EXPECT_EQ(values[0], 8);
  reader.Channels().ReadDoubles(1, 0, 2, readCount, values);
  EXPECT_EQ(values[0], 4);
  EXPECT_EQ(values[1], 6);
}

// Both ways of creation, with and without a line count, have to refuse a null block.
TEST(ChannelsCreation, NullBlockThrows) {
  ExpectFileError([] { CreateCsvChannels(0, nullptr); }, kStatusInternal, u"No block given!");
  ExpectFileError([] { CreateCsvChannels(0, nullptr, 3); }, kStatusInternal, u"No block given!");
}

// AddRef and Release return the new count, which makes the owners visible. The 3 is made up of the
// creator's reference, the reader's and the one just added, so GetBlock itself adds none.
TEST(ChannelsCreation, HoldsOneReferenceToTheBlock) {
  MemoryFileIO* file = MemoryFileIO::FromText(kThreeLines);
  ICsvBlock* block = CreateCsvBlock(file, kEncodingAnsi, 0, u'\t');
  file->Release();
  ICsvChannels* channels = CreateCsvChannels(0, block);
  EXPECT_EQ(channels->GetBlock(), block);
  EXPECT_EQ(block->AddRef(), 3u);
  EXPECT_EQ(block->Release(), 2u);
  EXPECT_EQ(channels->AddRef(), 2u);
  EXPECT_EQ(channels->Release(), 1u);
  // The last release ends the reader, which drops the block from 2 references to 1; the AddRef
  // that follows therefore returns 2, and two releases are needed to reach 0.
  EXPECT_EQ(channels->Release(), 0u);
  EXPECT_EQ(block->AddRef(), 2u) << "the reader gave its reference back";
  block->Release();
  EXPECT_EQ(block->Release(), 0u);
}

}  // namespace
}  // namespace hx::util::file
