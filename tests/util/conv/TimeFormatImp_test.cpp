/*
 * Tests formatting and parsing of time stamps by pattern, mostly through tables of cases. Every
 * row in a table gets a fresh format object built from its pattern, so rows cannot influence one
 * another. The rows then pass through one of two shared bodies, one for writing and one for
 * reading, and both bodies hold the two call forms to the same expected result. The plain tests
 * after the tables cover what a table cannot show: several calls on one object, translated pattern
 * letters, reference counts and the process locale.
 */
#include "util/conv/TimeFormatImp.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "util/conv/support/ConvPrinters.h"
#include "util/conv/support/TimeFormatCases.h"

namespace hx::util::conv {
namespace {

using conv_test::ClockTime;
using conv_test::FormatCase;
using conv_test::ParseCase;
using conv_test::Time;
using conv_test::TimeFormatPtr;
using hx::dsc::WString;

// The factory returns an object whose count is already one, as ReferenceCountStartsAtOne checks,
// so the pointer is built without an AddRef.
TimeFormatPtr Make(const char16_t* pattern) {
  return TimeFormatPtr(CreateTimeFormat(pattern));
}

class TimeFormatImpFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TimeFormatImpFormat, Writes) {
  const FormatCase& c = GetParam();
  TimeFormatPtr format = Make(c.pattern);
  // The target starts non-empty so that appending to it instead of replacing its content would
  // show.
  WString out(u"old content");
  EXPECT_EQ(format->Format(out, c.time), WString(c.expected)) << conv_test::Printable(c.pattern);
  EXPECT_EQ(format->FormatValue(c.time), WString(c.expected));
}

// A run of letters sets a minimum width, filled with zeros, and a minus sign counts towards it: -5
// in YYYY is -005. YY is the exception and cuts the year to its last two digits, 2004 to 04, while
// YYY writes 2004 in full.
INSTANTIATE_TEST_SUITE_P(
    Fields, TimeFormatImpFormat,
    ::testing::Values(
        FormatCase{u"YYYY/MM/DD hh:mm:ss.ffffff", Time(2004, 5, 6, 7, 8, 9, 0.123456),
                   u"2004/05/06 07:08:09.123456"},
        FormatCase{u"YYYY/MM/DD", Time(2004, 5, 6, 7, 8, 9), u"2004/05/06"},
        FormatCase{u"hh:mm:ss.fff", Time(2004, 5, 6, 23, 59, 58, 0.25), u"23:59:58.250"},
        FormatCase{u"YY", Time(2004, 1, 1), u"04"}, FormatCase{u"YY", Time(1999, 1, 1), u"99"},
        FormatCase{u"YYY", Time(2004, 1, 1), u"2004"}, FormatCase{u"Y", Time(5, 1, 1), u"5"},
        FormatCase{u"YYYY", Time(12345, 1, 1), u"12345"},  // longer numbers in full
        FormatCase{u"YYYY", Time(-5, 1, 1), u"-005"},
        FormatCase{u"D.M.YYYY", Time(2004, 5, 6), u"6.5.2004"},
        FormatCase{u"hhhh", ClockTime(7, 0), u"0007"}));

// Literals are written only once a field follows them and another came before. That drops the
// dashes of -hh- and both brackets of (hh:mm), but keeps the colon there because mm comes after
// it.
INSTANTIATE_TEST_SUITE_P(
    LiteralPlacement, TimeFormatImpFormat,
    ::testing::Values(FormatCase{u"-hh-", ClockTime(7, 0), u"07"},
                      FormatCase{u"(hh:mm)", ClockTime(7, 5), u"07:05"},
                      FormatCase{u"hh:-mm", ClockTime(7, 5),
                                 u"07:-05"},  // all literals between two fields
                      FormatCase{u"ss.fff hh", ClockTime(3, 0, 1, 0.25), u"01.250 03"},
                      FormatCase{u"<hh>", ClockTime(7, 0), u"07"},
                      FormatCase{u"", ClockTime(7, 0), u""}));

// The run of f gives the least number of decimals, and one further digit is written if it is not
// zero. With fff, 0.12 is filled up to .120, while 0.12345 becomes .1234: the fourth digit is kept
// and the rest is cut, not rounded. Cutting also keeps 0.99995 at .9999. At ten decimals
// 0.99999999996 would round up to a full second, so the result has to be held at .9999999999.
INSTANTIATE_TEST_SUITE_P(
    FractionWidths, TimeFormatImpFormat,
    ::testing::Values(
        FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.0004), u"00.0004"},
        FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.004), u"00.004"},
        FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.5), u"00.500"},
        FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.12), u"00.120"},
        FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.12345), u"00.1234"},
        FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.0), u"00.000"},
        FormatCase{u"ss.f", ClockTime(0, 0, 0, 0.05), u"00.05"},
        FormatCase{u"ss.f", ClockTime(0, 0, 0, 0.5), u"00.5"},
        FormatCase{u"ss.ffffff", ClockTime(0, 0, 0, 0.123456), u"00.123456"},
        FormatCase{u"ss.ffffff", ClockTime(0, 0, 0, 0.1234567), u"00.1234567"},
        FormatCase{u"ss.ffffffffff", ClockTime(0, 0, 0, 0.1), u"00.1000000000"},
        // Only ten decimals are printed; positions beyond are '0'.
        FormatCase{u"ss.ffffffffffff", ClockTime(0, 0, 0, 0.123456789012), u"00.123456789000"},
        // Just below a full second: never written as .000 of the same second.
        FormatCase{u"ss.fff", ClockTime(0, 0, 5, 0.99999999999), u"05.9999"},
        FormatCase{u"ss.fff", ClockTime(0, 0, 5, 0.99999999996), u"05.9999"},
        FormatCase{u"ss.fff", ClockTime(0, 0, 5, 0.99995), u"05.9999"},
        FormatCase{u"ss.ffffffffff", ClockTime(0, 0, 5, 1.0 - 1e-12), u"05.9999999999"},
        FormatCase{u"ss.ffffffffff", ClockTime(0, 0, 5, 0.99999999994), u"05.9999999999"},
        // Only the part below one counts.
        FormatCase{u"ss.fff", ClockTime(0, 0, 5, 2.25), u"05.250"}));

// A P or p anywhere in the pattern switches hh to the twelve-hour clock, so 0 is written as 12 and
// 19 as 07. The length of the run picks the form: one letter gives A, two or three give AM, four
// give A.M., and five fall back to A. Upper or lower case is taken position by position, which is
// why PPpP gives P.m. with a small m.
INSTANTIATE_TEST_SUITE_P(
    TwelveHour, TimeFormatImpFormat,
    ::testing::Values(FormatCase{u"hh:mm PP", ClockTime(19, 5), u"07:05 PM"},
                      FormatCase{u"hh:mm PP", ClockTime(0, 5), u"12:05 AM"},
                      FormatCase{u"hh:mm PP", ClockTime(12, 0), u"12:00 PM"},
                      FormatCase{u"hh:mm PP", ClockTime(11, 59), u"11:59 AM"},
                      FormatCase{u"hh:mm pp", ClockTime(13, 0), u"01:00 pm"},
                      FormatCase{u"hh:mm P", ClockTime(13, 0), u"01:00 P"},
                      FormatCase{u"hh:mm p", ClockTime(1, 0), u"01:00 a"},
                      FormatCase{u"hh:mm PPPP", ClockTime(13, 0), u"01:00 P.M."},
                      FormatCase{u"hh:mm PPpP", ClockTime(13, 0), u"01:00 P.m."},
                      FormatCase{u"hh:mm pP", ClockTime(13, 0), u"01:00 pM"},
                      FormatCase{u"hh:mm ppp", ClockTime(2, 0), u"02:00 am"},
                      FormatCase{u"hh:mm PPPPP", ClockTime(2, 0), u"02:00 A"},
                      FormatCase{u"hhPP", ClockTime(23, 0), u"11PM"},
                      // Out-of-range hours stay as they are.
                      FormatCase{u"hh PP", ClockTime(24, 0), u"24 PM"}));

class TimeFormatImpParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TimeFormatImpParse, Reads) {
  const ParseCase& c = GetParam();
  TimeFormatPtr format = Make(c.pattern);
  // All fields start non-zero, so one that Parse left alone would differ from the expected zero,
  // for example the year after reading with hh:mm.
  TimeStamp out = Time(1, 2, 3, 4, 5, 6, 0.7);  // overwritten completely
  EXPECT_EQ(format->Parse(out, c.text), c.expected)
      << conv_test::Printable(c.pattern) << " / " << conv_test::Printable(c.text);
  EXPECT_EQ(format->ParseValue(c.text), c.expected);
}

// With a separator between the fields, the text is split at its own separators, which need not be
// those of the pattern: 2004-05-06 fits YYYY/MM/DD. Numbers may be shorter or longer than their
// run, and fraction digits count by place, so 09.1 under fff is a tenth. Fields that are missing
// or hold no number become zero.
INSTANTIATE_TEST_SUITE_P(
    Separated, TimeFormatImpParse,
    ::testing::Values(
        ParseCase{u"YYYY/MM/DD hh:mm:ss.ffffff", u"2004/05/06 07:08:09.123456",
                  Time(2004, 5, 6, 7, 8, 9, 0.123456)},
        ParseCase{u"YYYY/MM/DD hh:mm:ss.ffffff", u"2004-05-06", Time(2004, 5, 6)},
        ParseCase{u"YYYY/MM/DD hh:mm:ss.ffffff", u"2004/05/06 10:00:00.5",
                  Time(2004, 5, 6, 10, 0, 0, 0.5)},
        ParseCase{u"YYYY/MM/DD hh:mm:ss.ffffff", u"2004/5/6 1:2:3.000001",
                  Time(2004, 5, 6, 1, 2, 3, 0.000001)},
        // ':' is placed at its element, so the hour is skipped and 07 becomes the minute.
        ParseCase{u"YYYY/MM/DD hh:mm", u"2004/05/06:07", Time(2004, 5, 6, 0, 7)},
        ParseCase{u"hh:mm", u"07:05:09", ClockTime(7, 5)},  // beyond the last element: ignored
        ParseCase{u"hh:mm:ss", u"7:5", ClockTime(7, 5)},
        ParseCase{u"hh  mm", u"07 05", ClockTime(7, 5)},  // unknown run takes the next place
        ParseCase{u"DD.MM.YYYY", u"6.5.2004", Time(2004, 5, 6)},
        ParseCase{u"hh:mm", u"ab:cd", ClockTime(0, 0)},
        ParseCase{u"hh:hh", u"01:02", ClockTime(3, 0)},  // hours add up
        ParseCase{u"ss.fff", u"09.1", ClockTime(0, 0, 9, 0.1)},
        ParseCase{u"ss.fff", u"09.123456789", ClockTime(0, 0, 9, 0.123456789)},
        ParseCase{u"hh:mm", u"", ClockTime(0, 0)}));

// The century depends on the value read under YY: up to 59 adds 2000, 60 to 100 adds 1900, and
// larger numbers stay. So 100 gives 1900 + 100 = 2000, but 101 remains 101. YYYY adds nothing.
// Month and day are expected as zero where the pattern has no field for them.
INSTANTIATE_TEST_SUITE_P(TwoDigitYears, TimeFormatImpParse,
                         ::testing::Values(ParseCase{u"YY", u"59", Time(2059, 0, 0)},
                                           ParseCase{u"YY", u"60", Time(1960, 0, 0)},
                                           ParseCase{u"YY", u"00", Time(2000, 0, 0)},
                                           ParseCase{u"YY", u"100", Time(2000, 0, 0)},
                                           ParseCase{u"YY", u"101", Time(101, 0, 0)},
                                           ParseCase{u"YYYY", u"59", Time(59, 0, 0)},
                                           ParseCase{u"DD.MM.YY", u"06.05.04", Time(2004, 5, 6)}));

// PM adds twelve except to 12 itself, and AM turns 12 into 0; otherwise 12:30 PM would become hour
// 24. The first letter decides, in either case, so a lone P is enough. An unknown mark such as XM,
// or none at all, leaves the hour as read.
INSTANTIATE_TEST_SUITE_P(TwelveHour, TimeFormatImpParse,
                         ::testing::Values(ParseCase{u"hh:mm PP", u"12:30 AM", ClockTime(0, 30)},
                                           ParseCase{u"hh:mm PP", u"12:30 PM", ClockTime(12, 30)},
                                           ParseCase{u"hh:mm PP", u"07:05 PM", ClockTime(19, 5)},
                                           ParseCase{u"hh:mm PP", u"07:05 am", ClockTime(7, 5)},
                                           ParseCase{u"hh:mm PP", u"07:05 pm", ClockTime(19, 5)},
                                           ParseCase{u"hh:mm PP", u"07:05 XM", ClockTime(7, 5)},
                                           ParseCase{u"hh:mm PP", u"07:05", ClockTime(7, 5)},
                                           ParseCase{u"hh:mm P", u"1:00 P", ClockTime(13, 0)},
                                           ParseCase{u"hh:mm PPPP", u"11:00 P.M.",
                                                     ClockTime(23, 0)},
                                           // AM/PM right after the hour: still separator-driven.
                                           ParseCase{u"hhPP", u"7PM", ClockTime(19, 0)},
                                           ParseCase{u"hhPP mm", u"12AM 15", ClockTime(0, 15)}));

// Two number fields that touch leave no separator to search for, so the whole text is cut by the
// widths of the runs, even where other parts of the pattern do have separators. In 07080 the
// pieces are 07, 08 and 0; the last is too short for ss and the second stays zero. Text after the
// last run is ignored, and a number may be padded with a blank.
INSTANTIATE_TEST_SUITE_P(
    FixedWidth, TimeFormatImpParse,
    ::testing::Values(ParseCase{u"hhmmss", u"070809", ClockTime(7, 8, 9)},
                      ParseCase{u"hhmmss", u"0708", ClockTime(7, 8, 0)},
                      ParseCase{u"hhmmss", u"07080", ClockTime(7, 8, 0)},  // short piece dropped
                      ParseCase{u"hhmmss", u"0708091234", ClockTime(7, 8, 9)},
                      ParseCase{u"YYYYMMDD", u"20040506", Time(2004, 5, 6)},
                      ParseCase{u"YYMMDD", u"590506", Time(2059, 5, 6)},
                      // Literal elements take their width whatever the text holds there.
                      ParseCase{u"YYYY-MMDD", u"2004/0506", Time(2004, 5, 6)},
                      // The fraction piece is shorter than fff, so it is dropped.
                      ParseCase{u"hhmm:ss.fff", u"0708:09.5", ClockTime(7, 8, 9, 0.0)},
                      ParseCase{u"hhmm:ss.fff", u"0708:09.500", ClockTime(7, 8, 9, 0.5)},
                      ParseCase{u"hhmmPP", u"0130PM", ClockTime(13, 30)},
                      ParseCase{u"hhmm", u" 7 8", ClockTime(7, 8)}));

// Each time holds only what its pattern can write, since anything else would come back as zero.
// Midnight and noon are included because both are written with the hour 12 and differ only in AM
// and PM.
TEST(TimeFormatImp, RoundTripsThePatternsOfTheFileModel) {
  struct Case {
    const char16_t* pattern;
    TimeStamp time;
  };
  const Case cases[] = {
      {u"YYYY/MM/DD hh:mm:ss.ffffff", Time(2004, 5, 6, 7, 8, 9, 0.123456)},
      {u"YYYY/MM/DD", Time(1999, 12, 31)},
      {u"hh:mm:ss.fff", ClockTime(23, 59, 59, 0.999)},
      {u"hh:mm PP", ClockTime(0, 0)},
      {u"hh:mm PP", ClockTime(12, 0)},
      {u"hh:mm PP", ClockTime(23, 59)},
  };
  for (const Case& c : cases) {
    TimeFormatPtr format = Make(c.pattern);
    const TimeStamp back = format->ParseValue(format->FormatValue(c.time));
    EXPECT_EQ(back, c.time) << conv_test::Printable(c.pattern);
  }
}

// The length must be obeyed because a number may run past the width of its field: without the
// limit of 5, the minute would be read from 0512 instead of 05.
TEST(TimeFormatImp, ParseTextReadsOnlyTheGivenLength) {
  TimeFormatPtr format = Make(u"hh:mm");
  TimeStamp out;
  EXPECT_EQ(&format->ParseText(out, u"07:0512", 5), &out);
  EXPECT_EQ(out, ClockTime(7, 5));
  // A null text is accepted with length zero and still resets the target, which holds 07:05 from
  // the call before.
  format->ParseText(out, nullptr, 0);
  EXPECT_EQ(out, TimeStamp{});
}

// State derived from the old pattern must go with it. A twelve-hour clock left over would write
// 15:00 as 03:00, and separator-driven reading left over would take 1500 as one number for the
// hour.
TEST(TimeFormatImp, SetPatternReplacesThePatternAndTheTwelveHourClock) {
  TimeFormatPtr format = Make(u"hh PP");
  EXPECT_EQ(format->FormatValue(ClockTime(15, 0)), WString(u"03 PM"));
  EXPECT_TRUE(format->SetPattern(u"hh:mm"));
  EXPECT_EQ(format->FormatValue(ClockTime(15, 0)), WString(u"15:00"));
  EXPECT_EQ(format->ParseValue(u"15:00"), ClockTime(15, 0));
  EXPECT_TRUE(format->SetPattern(u"hhmm"));  // now fixed-width
  EXPECT_EQ(format->ParseValue(u"1500"), ClockTime(15, 0));
}

TEST(TimeFormatImp, LocalizedPatternTranslatesTheCallersLetters) {
  const WString letters(u"JMTSmsfaA");  // Y M D h m s f p P
  struct Case {
    const char16_t* pattern;
    TimeStamp time;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"TT.MM.JJJJ SS:mm", Time(2004, 5, 6, 7, 8), u"06.05.2004 07:08"},
      {u"SS:mm AA", ClockTime(19, 5), u"07:05 PM"},
      {u"SS:mm aa", ClockTime(7, 5), u"07:05 am"},
      {u"hh", ClockTime(7, 5), u"07"},  // a canonical letter not among the letters stays
      {u"Y", Time(2004, 1, 1), u"2004"},
  };
  for (const Case& c : cases) {
    TimeFormatPtr format(CreateTimeFormat(c.pattern, letters));
    EXPECT_EQ(format->FormatValue(c.time), WString(c.expected)) << conv_test::Printable(c.pattern);
  }
  // The first occurrence decides; letters beyond position 8 are ignored.
  TimeFormatPtr format = Make(u"");
  // X stands at positions 4 and 9; the first makes it m, so XX writes the minute 08. Q at position
  // 0 makes QQ the two-digit year 04.
  EXPECT_TRUE(format->SetLocalizedPattern(u"XX:QQ", u"QMDhXsfpPX"));
  EXPECT_EQ(format->FormatValue(Time(2004, 1, 1, 7, 8, 9)), WString(u"08:04"));  // mm:YY
  // Z at position 9 is not translated and remains a literal; with no field after it, it is not
  // written.
  EXPECT_TRUE(format->SetLocalizedPattern(u"hhZ", u"YMDhmsfpPZ"));
  EXPECT_EQ(format->FormatValue(ClockTime(7, 0)), WString(u"07"));
  EXPECT_TRUE(format->SetLocalizedPattern(u"TT", u"JMT"));  // fewer letters
  EXPECT_EQ(format->FormatValue(Time(2004, 5, 6)), WString(u"06"));
}

// Uses a raw pointer because the test gives up the last reference itself; the object must not be
// touched after Release returns zero.
TEST(TimeFormatImp, ReferenceCountStartsAtOne) {
  ITimeFormat* format = CreateTimeFormat(u"hh");
  EXPECT_EQ(format->AddRef(), 2u);
  EXPECT_EQ(format->Release(), 1u);
  EXPECT_EQ(format->Release(), 0u);
}

// Under a decimal comma, printf writes 0,25 and strtod stops at the point of 0.25, so a conversion
// that relies on the locale fails in one direction or the other.
TEST(TimeFormatImp, FractionIgnoresTheProcessLocale) {
  // A locale with a decimal comma, if this machine has one (LOCPATH may point to a built one).
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  const char* found = nullptr;
  // Copied into a string because later setlocale calls may overwrite the text the returned pointer
  // refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* name : names) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      found = name;
      break;
    }
  }
  // Skipping here needs no restore: a failed setlocale leaves the locale unchanged.
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  TimeFormatPtr format = Make(u"ss.fff");
  const WString text = format->FormatValue(ClockTime(0, 0, 1, 0.25));
  const TimeStamp back = format->ParseValue(u"01.25");
  // Restored before the checks, so that their output and the tests that follow run under the
  // previous locale.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(text, WString(u"01.250")) << found;
  EXPECT_EQ(back, ClockTime(0, 0, 1, 0.25)) << found;
}

}  // namespace
}  // namespace hx::util::conv
