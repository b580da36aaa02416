/*
 * Tests the format object made by CreateTimeFormat_1_3, with tables that send each case through a
 * fresh object and a last test that reuses one. Many rows give the same results as with
 * CreateTimeFormat; the others pin down the differences, which must stay: P and p are plain text,
 * YY has no century rule, and a repeated hour replaces the earlier one. Carrying the behaviour of
 * one implementation over to the other would break these rows.
 */
#include "util/conv/compatibility/TimeFormatImp_1_3.h"

#include <gtest/gtest.h>

#include "util/conv/support/ConvPrinters.h"
#include "util/conv/support/TimeFormatCases.h"

namespace hx::util::conv::compatibility {
namespace {

using conv_test::ClockTime;
using conv_test::FormatCase;
using conv_test::ParseCase;
using conv_test::Time;
using conv_test::TimeFormatPtr;
using hx::dsc::WString;

TimeFormatPtr Make(const char16_t* pattern) {
  return TimeFormatPtr(CreateTimeFormat_1_3(pattern));
}

class TimeFormat13Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TimeFormat13Format, Writes) {
  const FormatCase& c = GetParam();
  TimeFormatPtr format = Make(c.pattern);
  WString out(u"old content");
  EXPECT_EQ(format->Format(out, c.time), WString(c.expected)) << conv_test::Printable(c.pattern);
  EXPECT_EQ(format->FormatValue(c.time), WString(c.expected));
}

// YY is only a minimum width here: 5 is filled up to 05, but 2004 is not cut to 04. As P does not
// switch the clock, 19 stays 19. Fractions are cut, not rounded, so 0.99999999999 gives .9999 and
// the second remains 5.
INSTANTIATE_TEST_SUITE_P(
    Fields, TimeFormat13Format,
    ::testing::Values(FormatCase{u"YYYY/MM/DD hh:mm:ss.ffffff", Time(2004, 5, 6, 7, 8, 9, 0.123456),
                                 u"2004/05/06 07:08:09.123456"},
                      FormatCase{u"YY", Time(2004, 1, 1), u"2004"},  // always the full year
                      FormatCase{u"YY", Time(5, 1, 1), u"05"},
                      FormatCase{u"hh:mm", ClockTime(19, 5), u"19:05"},
                      // P and p are literal text: written only between two fields.
                      FormatCase{u"hh:mm PP", ClockTime(19, 5), u"19:05"},
                      FormatCase{u"hhPPmm", ClockTime(19, 5), u"19PP05"},
                      FormatCase{u"-hh-", ClockTime(7, 0), u"07"},
                      FormatCase{u"ss.fff hh", ClockTime(3, 0, 1, 0.25), u"01.250 03"},
                      FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.0004), u"00.0004"},
                      FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.004), u"00.004"},
                      FormatCase{u"ss.fff", ClockTime(0, 0, 0, 0.5), u"00.500"},
                      FormatCase{u"ss.fff", ClockTime(0, 0, 5, 0.99999999999), u"05.9999"}));

class TimeFormat13Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TimeFormat13Parse, Reads) {
  const ParseCase& c = GetParam();
  TimeFormatPtr format = Make(c.pattern);
  TimeStamp out = Time(1, 2, 3, 4, 5, 6, 0.7);
  EXPECT_EQ(format->Parse(out, c.text), c.expected)
      << conv_test::Printable(c.pattern) << " / " << conv_test::Printable(c.text);
  EXPECT_EQ(format->ParseValue(c.text), c.expected);
}

// With the mark ignored, 12:30 AM keeps the hour 12 and 07:05 PM keeps 7. In hhPmm the P only
// marks a place for a separator, so a blank in the text serves as well.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimeFormat13Parse,
    ::testing::Values(ParseCase{u"YYYY/MM/DD hh:mm:ss.ffffff", u"2004/05/06 07:08:09.123456",
                                Time(2004, 5, 6, 7, 8, 9, 0.123456)},
                      ParseCase{u"YYYY/MM/DD hh:mm:ss.ffffff", u"2004-05-06", Time(2004, 5, 6)},
                      ParseCase{u"YY", u"59", Time(59, 0, 0)},  // no century added
                      ParseCase{u"YY", u"04", Time(4, 0, 0)},
                      ParseCase{u"hh:mm PP", u"07:05 PM", ClockTime(7, 5)},  // no afternoon
                      ParseCase{u"hh:mm PP", u"12:30 AM", ClockTime(12, 30)},
                      ParseCase{u"hh:hh", u"01:02", ClockTime(2, 0)},  // the last hour wins
                      ParseCase{u"hhmmss", u"070809", ClockTime(7, 8, 9)},
                      ParseCase{u"hhmmss", u"0708", ClockTime(7, 8, 0)},
                      // P is a literal, so h and m are not adjacent fields: separator-driven.
                      ParseCase{u"hhPmm", u"07P05", ClockTime(7, 5)},
                      ParseCase{u"hhPmm", u"07 05", ClockTime(7, 5)}));

TEST(TimeFormatImp_1_3, LocalizedPatternAndReferenceCount) {
  // The letters translate to DD.MM.YY, and the year still comes out with four digits. The pointer
  // is raw because the releases at the end are counted.
  ITimeFormat* format = CreateTimeFormat_1_3(u"TT.MM.JJ", u"JMTSmsfaA");
  EXPECT_EQ(format->FormatValue(Time(2004, 5, 6)), WString(u"06.05.2004"));
  // Here aa becomes pp, which is a trailing literal and so is not written: 19 gives neither 07 nor
  // a mark, and 07 pm reads as 7.
  EXPECT_TRUE(format->SetLocalizedPattern(u"SS aa", u"JMTSmsfaA"));  // pp stays literal
  EXPECT_EQ(format->FormatValue(ClockTime(19, 0)), WString(u"19"));
  EXPECT_EQ(format->ParseValue(u"07 pm"), ClockTime(7, 0));
  EXPECT_EQ(format->AddRef(), 2u);
  EXPECT_EQ(format->Release(), 1u);
  EXPECT_EQ(format->Release(), 0u);
}

}  // namespace
}  // namespace hx::util::conv::compatibility
