// CsvFormatterImp: the time format it holds, its numeric format and the
// no-value marker.
#include <gtest/gtest.h>

#include "util/binaryfiles/Exception.h"
#include "util/conv/INumericFormat.h"
#include "util/conv/TimeFormatImp.h"
#include "util/textfiles/CsvFormatterImp.h"

namespace hx::util::file {
namespace {

// Checks both the status and the exact text of an Exception. Anything else that is thrown passes
// through the catch and fails the test in the framework.
template <class Call>
void ExpectFileError(Call call, tStatus status, const char16_t* message) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), status);
    EXPECT_EQ(e.GetMessage(), message);
  }
}

// The number of references an object holds, without changing it.
template <class Counted>
uint32_t References(Counted* object) {
  // Release returns the count that remains, which after the matching AddRef is the count before
  // the call. The caller must know that at least one reference is still held, since the object is
  // touched.
  object->AddRef();
  return object->Release();
}

// A time format that refuses every pattern, on the stack: it only counts.
class RefusingTimeFormat final : public conv::ITimeFormat {
 public:
  // Reaching zero must not delete anything here, as the object lives on the test's stack; the
  // count is only there to be compared.
  uint32_t Release() override { return --references; }
  uint32_t AddRef() override { return ++references; }
  dsc::WString FormatValue(const conv::TimeStamp&) override { return {}; }
  conv::TimeStamp ParseValue(const dsc::WString&) override { return {}; }
  bool SetLocalizedPattern(const dsc::WString&, const dsc::WString&) override { return false; }
  // Returning false from here and from SetLocalizedPattern sends CreateTimeFormat down its failure
  // path when this object is the one held.
  bool SetPattern(const dsc::WString&) override { return false; }
  conv::TimeStamp& ParseText(conv::TimeStamp& out, const char16_t*, uint32_t) override {
    return out;
  }
  conv::TimeStamp& Parse(conv::TimeStamp& out, const dsc::WString&) override { return out; }
  dsc::WString& Format(dsc::WString& out, const conv::TimeStamp&) override { return out; }

  // Starts with the test's own reference, so a formatter holding the object brings it to 2.
  uint32_t references = 1;
};

// An hour after noon tells the two format classes apart: 19:05 without AM/PM support, 07:05 PM
// with it. The one-digit minute also shows the zero padding.
conv::TimeStamp Evening() {
  conv::TimeStamp time;
  time.year = 2004;
  time.month = 5;
  time.day = 6;
  time.hour = 19;
  time.minute = 5;
  return time;
}

// The two getters differ on a new object: a numeric format is there from the start, while a time
// format has to be created or set first, and asking for it before that throws instead of returning
// null.
TEST(CsvFormatter, FreshFormatterHasNumbersButNoTimes) {
  CsvFormatterImp formatter;
  ExpectFileError([&] { formatter.GetTimeFormat(); }, -20, u"No time format set!");
  ASSERT_NE(formatter.GetNumericFormat(), nullptr);
  EXPECT_EQ(formatter.GetNumericFormat()->GetDecimalSeparator(), u'.');
  EXPECT_TRUE(formatter.GetNoValueString().empty());
}

// Version 1.3 makes the old format, which knows no AM/PM letters; the class
// stays whatever version a later pattern comes with.
TEST(CsvFormatter, VersionChoosesTheTimeFormatOnlyOnce) {
  struct Case {
    double firstVersion;
    const char16_t* evening;       // "hh:mm PP"
    const char16_t* secondResult;  // then "hh PP" given with version 1.4
  };
  // In the first two rows the second call passes 1.4 but still yields 19 and not 07 PM, because
  // the old-format object made by the first call is kept and only receives the new pattern.
  const Case cases[] = {
      {1.3, u"19:05", u"19"}, {1.2, u"19:05", u"19"}, {1.4, u"07:05 PM", u"07 PM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstVersion);
    CsvFormatterImp formatter;
    formatter.CreateTimeFormat(u"hh:mm PP", c.firstVersion);
    conv::ITimeFormat* first = formatter.GetTimeFormat();
    EXPECT_EQ(first->FormatValue(Evening()), c.evening);
    formatter.CreateTimeFormat(u"hh PP", 1.4);
    EXPECT_EQ(formatter.GetTimeFormat(), first);
    EXPECT_EQ(first->FormatValue(Evening()), c.secondResult);
    // One reference after two CreateTimeFormat calls and several GetTimeFormat calls: neither
    // re-patterning nor the getter adds one, so callers must not release what the getter returns.
    EXPECT_EQ(References(first), 1u);
  }
}

TEST(CsvFormatter, RefusedPatternDropsTheTimeFormat) {
  RefusingTimeFormat refusing;
  CsvFormatterImp formatter;
  formatter.SetTimeFormatObject(&refusing);
  EXPECT_EQ(refusing.references, 2u);
  // The pattern goes to the object already held, which refuses it. The formatter then gives up its
  // reference, bringing the count from 2 back to 1, and is left with no time format instead of one
  // with a stale pattern.
  ExpectFileError([&] { formatter.CreateTimeFormat(u"YYYY", 1.4); }, -20,
                  u"Unable to create time string formater!");
  EXPECT_EQ(refusing.references, 1u);
  ExpectFileError([&] { formatter.GetTimeFormat(); }, -20, u"No time format set!");
}

TEST(CsvFormatter, SetTimeFormatObjectTakesAReference) {
  conv::ITimeFormat* mine = conv::CreateTimeFormat(u"YYYY");
  {
    CsvFormatterImp formatter;
    formatter.CreateTimeFormat(u"hh", 1.4);
    conv::ITimeFormat* made = formatter.GetTimeFormat();
    // The extra reference keeps the replaced object alive, so that its count can still be read
    // after the formatter has let go of it.
    made->AddRef();
    formatter.SetTimeFormatObject(mine);
    EXPECT_EQ(References(mine), 2u);
    EXPECT_EQ(made->Release(), 0u);  // the formatter gave its reference back
    EXPECT_EQ(formatter.GetTimeFormat(), mine);
  }
  EXPECT_EQ(References(mine), 1u);  // released with the formatter
  // The formatter took a reference of its own, so the one from CreateTimeFormat still belongs to
  // the test and has to be given back here.
  mine->Release();
}

// Handing over the object already held must not release it first: with the
// formatter's reference the only one, that would destroy it.
TEST(CsvFormatter, SetTimeFormatObjectWithTheHeldObjectKeepsItHeldOnce) {
  CsvFormatterImp formatter;
  formatter.CreateTimeFormat(u"hh:mm", 1.4);
  conv::ITimeFormat* held = formatter.GetTimeFormat();
  formatter.SetTimeFormatObject(held);
  // Repeating the call exposes a leak as well: one surplus reference for each call would leave the
  // count at 3.
  formatter.SetTimeFormatObject(held);
  EXPECT_EQ(formatter.GetTimeFormat(), held);
  EXPECT_EQ(References(held), 1u);
  EXPECT_EQ(held->FormatValue(Evening()), u"19:05");
}

TEST(CsvFormatter, SetTimeFormatObjectNullDropsIt) {
  CsvFormatterImp formatter;
  conv::ITimeFormat* mine = conv::CreateTimeFormat(u"YYYY");
  formatter.SetTimeFormatObject(mine);
  formatter.SetTimeFormatObject(nullptr);
  // Passing null is a valid way to clear the format: the formatter's reference goes, the test's
  // remains.
  EXPECT_EQ(References(mine), 1u);
  ExpectFileError([&] { formatter.GetTimeFormat(); }, -20, u"No time format set!");
  mine->Release();
}

// Ownership differs from SetTimeFormatObject: the numeric format's creation reference passes to
// the formatter, so the test never releases comma itself. Releasing it here as well would destroy
// the object while the formatter still uses it.
TEST(CsvFormatter, SetNumericFormatTakesOverTheCallersReference) {
  CsvFormatterImp formatter;
  conv::INumericFormat* original = formatter.GetNumericFormat();
  // Keeps the default format alive past its replacement, so the Release below can show that the
  // formatter's reference is gone.
  original->AddRef();
  conv::INumericFormat* comma = conv::CreateNumericFormat();
  comma->SetDecimalSeparator(u',');
  formatter.SetNumericFormat(comma);
  EXPECT_EQ(original->Release(), 0u);  // the old one was released
  EXPECT_EQ(formatter.GetNumericFormat(), comma);
  EXPECT_EQ(References(comma), 1u);  // no reference of its own added
  EXPECT_EQ(formatter.GetNumericFormat()->GetDecimalSeparator(), u',');
}

TEST(CsvFormatter, WithoutNumericFormatAskingForItThrows) {
  CsvFormatterImp formatter;
  // Null removes even the default format made by the constructor.
  formatter.SetNumericFormat(nullptr);
  ExpectFileError([&] { formatter.GetNumericFormat(); }, -20, u"No numeric formater set!");
}

TEST(CsvFormatter, NoValueMarkerIgnoresTheCaseOfAsciiLettersOnly) {
  struct Case {
    const char16_t* marker;
    const char16_t* token;
    bool noValue;
  };
  const Case cases[] = {
      {u"NaN", u"nan", true},
      {u"NaN", u"NaN", true},
      {u"NaN", u"NAN", true},
      {u"NaN", u"nan1", false},
      {u"NaN", u"na", false},
      {u"NaN", u"", false},
      {u"NaN", u" nan", false},
      {u"", u"", false},
      {u"", u"nan", false},
      {u"\u00C4B", u"\u00C4b", true},
      {u"\u00C4B", u"\u00E4b", false},
      {u"-", u"-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(c.marker)) + " " +
                 ::testing::PrintToString(std::u16string(c.token)));
    CsvFormatterImp formatter;
    formatter.SetNoValueString(c.marker);
    EXPECT_EQ(formatter.IsNoValue(c.token), c.noValue);
  }
}

TEST(CsvFormatter, MarkerIsKeptLowerCased) {
  CsvFormatterImp formatter;
  formatter.SetNoValueString(u"N/A \u00C4");
  EXPECT_EQ(
      std::u16string(formatter.GetNoValueString().begin(), formatter.GetNoValueString().end()),
      u"n/a \u00C4");
  formatter.SetNoValueString(u"");
  EXPECT_TRUE(formatter.GetNoValueString().empty());
}

}  // namespace
}  // namespace hx::util::file
