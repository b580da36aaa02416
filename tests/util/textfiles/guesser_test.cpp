// CvsDataTypeGuesser: token types, time pattern matching and column types
// over a block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/textfiles/support/BlockFixture.h"
#include "tests/util/textfiles/support/columns_Support.h"
#include "util/binaryfiles/Exception.h"
#include "util/textfiles/CvsDataTypeGuesser.h"

namespace hx::util::file {
namespace {

using testing::BlockRef;
using testing::ExpectFileError;
using testing::MakeBlock;

// Order matters, because the index reported is the position of the first pattern that fits: 0 for
// slashes, 1 for dots.
const TimePatternList kSlashAndDot{u"YYYY/MM/DD hh:mm:ss.ffffff", u"YYYY.MM.DD hh:mm:ss.ffffff"};
// The candidates the measurement file model tries for a header date.
const TimePatternList kHeaderDates{u"YYYY/MM/DD hh:mm:ss.ffffff", u"YYYY/M/DD hh:mm:ss.ffffff",
                                   u"YYYY/MM/D hh:mm:ss.ffffff",  u"YYYY.MM.DD hh:mm:ss.ffffff",
                                   u"YYYY.M.DD hh:mm:ss.ffffff",  u"YYYY.MM.D hh:mm:ss.ffffff"};

// Larger than any index into the lists above, so a result that still equals it shows that the
// function left the output alone.
constexpr uint32_t kUnset = 77;

struct TokenCase {
  const char16_t* text;
  char16_t decimalSeparator;
  ValueType type;
  uint32_t patternIndex;  // kUnset: left as it was
};

// The test framework finds this by argument-dependent lookup and uses it in failure messages. The
// cast to char is enough because the separators used are ASCII.
void PrintTo(const TokenCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(std::u16string(c.text)) << " with '"
       << static_cast<char>(c.decimalSeparator) << "'";
}

class GuessTokenType : public ::testing::TestWithParam<TokenCase> {};

TEST_P(GuessTokenType, GivesTheType) {
  const TokenCase& c = GetParam();
  uint32_t index = kUnset;
  EXPECT_EQ(CvsDataTypeGuesser::GuessTokenType(c.text, kSlashAndDot, index, c.decimalSeparator),
            c.type);
  // The index is an output for time stamps only; for every other type the caller's value has to
  // survive.
  EXPECT_EQ(index, c.patternIndex);
}

// Types follow the shape of the text, not its range: twenty nines exceed 32 bits and are still
// kValueInt32. Blanks alone count as an integer, while an empty token has no type. With a comma as
// separator both 1,5 and 1.5 are doubles, but with a dot 1,5 is text. A token becomes a time stamp
// when it is found in the text a pattern produces: 10:00:00.5 is written back as 10:00:00.500000,
// which contains it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuessTokenType,
    ::testing::Values(
        TokenCase{u"", u'.', kValueNone, kUnset},
        // Integers: only spaces and tabs may follow.
        TokenCase{u"12", u'.', kValueInt32, kUnset}, TokenCase{u"12 ", u'.', kValueInt32, kUnset},
        TokenCase{u"12 \t ", u'.', kValueInt32, kUnset},
        TokenCase{u" \t-7", u'.', kValueInt32, kUnset}, TokenCase{u"+7", u'.', kValueInt32, kUnset},
        TokenCase{u"99999999999999999999", u'.', kValueInt32, kUnset},
        TokenCase{u"   ", u'.', kValueInt32, kUnset}, TokenCase{u"12\n", u'.', kValueText, kUnset},
        TokenCase{u"-", u'.', kValueText, kUnset},
        // Floating point, with the decimal separator or '.'.
        TokenCase{u"1.5", u'.', kValueDouble, kUnset},
        TokenCase{u"1,5", u',', kValueDouble, kUnset},
        TokenCase{u"1.5", u',', kValueDouble, kUnset}, TokenCase{u"1,5", u'.', kValueText, kUnset},
        TokenCase{u"-2.5E-3 ", u'.', kValueDouble, kUnset},
        TokenCase{u"1e5", u'.', kValueDouble, kUnset}, TokenCase{u".5", u'.', kValueDouble, kUnset},
        TokenCase{u"1.5x", u'.', kValueText, kUnset},
        // Long numbers are read to their end, whatever stands after the 60th character.
        TokenCase{u"1.00000000000000000000000000000000000000000000000000000000000000000000001e-5 ",
                  u'.', kValueDouble, kUnset},
        TokenCase{u"1,00000000000000000000000000000000000000000000000000000000000000000000001E+5",
                  u',', kValueDouble, kUnset},
        TokenCase{u"1.00000000000000000000000000000000000000000000000000000000000000000000001x",
                  u'.', kValueText, kUnset},
        TokenCase{u"10000000000000000000000000000000000000000000000000000000000000000000000e-70",
                  u'.', kValueDouble, kUnset},
        // Found in the formatted zero stamp "0000/00/00 00:00:00.000000".
        TokenCase{u".", u'.', kValueTimeStamp, 0}, TokenCase{u"00:0", u'.', kValueTimeStamp, 0},
        // The runtime's words for special values, exactly as written.
        TokenCase{u"NaN", u'.', kValueDouble, kUnset},
        TokenCase{u"1.#INF", u'.', kValueDouble, kUnset},
        TokenCase{u"-1.#INF", u'.', kValueDouble, kUnset},
        TokenCase{u"1.#INF", u',', kValueDouble, kUnset},
        TokenCase{u"nan", u'.', kValueText, kUnset}, TokenCase{u"NAN", u'.', kValueText, kUnset},
        TokenCase{u"1.#inf", u'.', kValueText, kUnset}, TokenCase{u"INF", u'.', kValueText, kUnset},
        // Time stamps under the first pattern that reproduces them.
        TokenCase{u"2004/05/06 10:20:30.000000", u'.', kValueTimeStamp, 0},
        TokenCase{u"2004.05.06 10:20:30.000000", u'.', kValueTimeStamp, 1},
        TokenCase{u"2004/05/06 10:00:00.5", u'.', kValueTimeStamp, 0},
        TokenCase{u"2004/05/06 10:00:00.5", u',', kValueTimeStamp, 0},
        TokenCase{u"abc", u'.', kValueText, kUnset},
        TokenCase{u"12abc", u'.', kValueText, kUnset}));

struct PatternCase {
  const char16_t* text;
  TimePatternList patterns;
  bool matches;
  uint32_t index;  // kUnset when there is no match
};

void PrintTo(const PatternCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(std::u16string(c.text));
}

class MatchTimePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MatchTimePattern, FindsTheFirstReproducingPattern) {
  const PatternCase& c = GetParam();
  uint32_t index = kUnset;
  EXPECT_EQ(CvsDataTypeGuesser::MatchTimePattern(c.text, c.patterns, index), c.matches);
  // On failure the index must stay untouched, so the table holds kUnset for those rows.
  EXPECT_EQ(index, c.index);
  // GetTimePatternIndex runs the same search but throws when nothing fits, so it can be compared
  // only for the matching rows.
  if (c.matches) {
    EXPECT_EQ(CvsDataTypeGuesser::GetTimePatternIndex(c.text, c.patterns), c.index);
  }
}

// Each pattern has to write the date back as it was given. For 2004/12/6, YYYY/MM/DD and YYYY/M/DD
// both produce 2004/12/06, so the match is YYYY/MM/D at index 2. For 2004/5/06 the first pattern
// writes 05, and YYYY/M/DD at index 1 is the first to fit. An empty pattern list matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTimePattern,
    ::testing::Values(PatternCase{u"2004.05.06 10:20:30.000000", kSlashAndDot, true, 1},
                      PatternCase{u"2004/05/06 10:20:30.000000", kSlashAndDot, true, 0},
                      // Fewer fraction digits than the pattern still match...
                      PatternCase{
                          u"2004/05/06 10:00:00.5", {u"YYYY/MM/DD hh:mm:ss.ffffff"}, true, 0},
                      // ...fields narrower than the pattern's do not.
                      PatternCase{u"2004/5/06", {u"YYYY/MM/DD"}, false, kUnset},
                      PatternCase{u"2004/5/06", {u"YYYY/MM/DD", u"YYYY/M/DD"}, true, 1},
                      PatternCase{u"2004/5/06 01:02:03.000000", kHeaderDates, true, 1},
                      PatternCase{u"2004/12/6 01:02:03.000000", kHeaderDates, true, 2},
                      PatternCase{u"2004.5.06 01:02:03.000000", kHeaderDates, true, 4},
                      PatternCase{u"2004.12.6 01:02:03.000000", kHeaderDates, true, 5},
                      PatternCase{u"abc", kSlashAndDot, false, kUnset},
                      PatternCase{u"2004/05/06", {}, false, kUnset}));

TEST(GetTimePatternIndex, WithoutAMatchThrows) {
  ExpectFileError([] { CvsDataTypeGuesser::GetTimePatternIndex(u"abc", kSlashAndDot); },
                  kStatusUnknownType, u"Unable to determine time format string!");
}

TEST(CombineTypes, WidensAsTheTableSays) {
  const ValueType held[] = {kValueNone, kValueInt32, kValueDouble, kValueText, kValueTimeStamp};
  const ValueType next[] = {kValueInt32, kValueDouble, kValueText, kValueTimeStamp};
  // Rows are the type held so far, columns the type of the next token, both in the order of the
  // arrays above. The table is not symmetric: a time stamp after integers turns the column into
  // time stamps, but an integer after time stamps turns it into text. Doubles and time stamps give
  // text in either order, and text is never left again.
  const ValueType expected[5][4] = {
      {kValueInt32, kValueDouble, kValueText, kValueTimeStamp},
      {kValueInt32, kValueDouble, kValueText, kValueTimeStamp},
      {kValueDouble, kValueDouble, kValueText, kValueText},
      {kValueText, kValueText, kValueText, kValueText},
      {kValueText, kValueText, kValueText, kValueTimeStamp},
  };
  for (int h = 0; h < 5; ++h) {
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(CvsDataTypeGuesser::CombineTypes(held[h], next[n]), expected[h][n])
          << "held " << held[h] << " new " << next[n];
    }
    // A token without a type, such as an empty field, leaves the column as it was, including a
    // column that has no type yet.
    EXPECT_EQ(CvsDataTypeGuesser::CombineTypes(held[h], kValueNone), held[h]);
  }
}

struct ColumnsCase {
  // Becomes the suffix of the test name, so it must be unique and made of letters and digits.
  const char* name;
  std::string bytes;
  // Upper limit of lines to examine; it may exceed what the block holds.
  uint64_t lineCount;
  std::vector<ValueType> types;
  uint32_t patternIndex;
};

void PrintTo(const ColumnsCase& c, std::ostream* out) {
  *out << c.name;
}

class GuessColumnTypes : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(GuessColumnTypes, CombinesTheTokensOfEachColumn) {
  const ColumnsCase& c = GetParam();
  BlockRef block(MakeBlock(c.bytes));
  // Starting with one text column shows that old content is discarded: if it were kept, it would
  // force column 0 to text in every case.
  std::vector<ValueType> types{kValueText};  // emptied first
  uint32_t index = kUnset;
  CvsDataTypeGuesser::GuessColumnTypes(block.get(), c.lineCount, kHeaderDates, types, index);
  EXPECT_EQ(types, c.types);
  EXPECT_EQ(index, c.patternIndex);
}

// The index left behind when no time stamp was seen is that of the last candidate, not kUnset. It
// therefore cannot be told apart from a real match of the last pattern, as in
// TimeStampsThenInteger, and is meaningful only for a column of type kValueTimeStamp.
constexpr uint32_t kLast = 5;  // kHeaderDates.size() - 1

// The first three cases share one block and show column 0 widening from integer to double to text
// as more lines are read. In IntegersThenTimeStamps the dates match patterns 4 and then 2, and the
// later match wins. The type list grows when a longer line appears, so ColumnsAppearLater ends
// with three columns. EmptyLinesDoNotCount reads 1 and 2.5 within its limit of two, because the
// blank line is skipped, and never reaches the x.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuessColumnTypes,
    ::testing::Values(
        ColumnsCase{"FirstLine",
                    "1\t2.5\tx\n2.5\t3\ty\nx\t4\tz\n",
                    1,
                    {kValueInt32, kValueDouble, kValueText},
                    kLast},
        ColumnsCase{"IntegerThenDouble",
                    "1\t2.5\tx\n2.5\t3\ty\nx\t4\tz\n",
                    2,
                    {kValueDouble, kValueDouble, kValueText},
                    kLast},
        ColumnsCase{"ThenText",
                    "1\t2.5\tx\n2.5\t3\ty\nx\t4\tz\n",
                    3,
                    {kValueText, kValueDouble, kValueText},
                    kLast},
        ColumnsCase{"MoreLinesThanTheBlockHas", "1\n2\n", 10, {kValueInt32}, kLast},
        ColumnsCase{"NoLines", "1\n2\n", 0, {}, kLast},
        ColumnsCase{
            "EmptyFieldsKeepTheType", "\t1\n5\t\n\t\n", 3, {kValueInt32, kValueInt32}, kLast},
        ColumnsCase{"OnlyEmptyFields", "\t\n", 1, {kValueNone, kValueNone}, kLast},
        ColumnsCase{"ColumnsAppearLater",
                    "1\n1\t2\n1\t2\t2004/05/06 01:02:03.000000\n",
                    3,
                    {kValueInt32, kValueInt32, kValueTimeStamp},
                    0},
        ColumnsCase{"IntegersThenTimeStamps",
                    "7\n2004.5.06 01:02:03.000000\n2004/12/6 01:02:03.000000\n",
                    3,
                    {kValueTimeStamp},
                    2},
        ColumnsCase{"TimeStampsThenInteger", "2004.12.6 01:02:03.000000\n7\n", 2, {kValueText}, 5},
        ColumnsCase{"EmptyLinesDoNotCount", "1\n\n2.5\nx\n", 2, {kValueDouble}, kLast}),
    [](const ::testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });

TEST(GuessColumnTypesOptions, UsesTheBlocksDecimalSeparator) {
  BlockRef block(MakeBlock("1,5\t2.5\t1;5\n"));
  // With tab as the only separator, the comma and the semicolon stay inside their tokens.
  block->SetSeparators(CharSet{u'\t'});
  block->SetDecimalSeparator(u',');
  std::vector<ValueType> types;
  uint32_t index = kUnset;
  CvsDataTypeGuesser::GuessColumnTypes(block.get(), 1, kSlashAndDot, types, index);
  // 1,5 is a double through the block's own separator, 2.5 because a dot is accepted too, and 1;5
  // is left as text.
  EXPECT_EQ(types, (std::vector<ValueType>{kValueDouble, kValueDouble, kValueText}));
  // No token was a time stamp, so this is the last index of the two-pattern list.
  EXPECT_EQ(index, 1u);
}

TEST(GuessColumnTypesOptions, NullBlockThrowsTheBareStatus) {
  std::vector<ValueType> types;
  uint32_t index = kUnset;
  try {
    CvsDataTypeGuesser::GuessColumnTypes(nullptr, 1, kSlashAndDot, types, index);
    ADD_FAILURE() << "no exception";
  } catch (tStatus status) {
    // The status itself is thrown, not an Exception carrying it, so ExpectFileError cannot be used
    // here and callers that catch only Exception would miss it.
    EXPECT_EQ(status, kStatusInternal);
  }
}

}  // namespace
}  // namespace hx::util::file
