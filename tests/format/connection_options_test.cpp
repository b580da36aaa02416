// Connection options: their initial values, each key of the parameter
// string, the refusal of a foreign model, and what the root data does with
// texts that are not markup.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "format/ConnectionOptions.h"
#include "format/ConnectionParameters.h"
#include "hx/dsc/StringBase.h"
#include "util/textfiles/CharSet.h"

namespace rsx_1_0 {
namespace {

using hx::dsc::WString;
using hx::util::file::CharSet;

std::u16string Str(const WString& text) {
  return std::u16string(text.View());
}

// Turns the pointer into a string first, so that the failure message shows the characters of the
// case with control characters escaped.
std::string Label(const char16_t* text) {
  return testing::PrintToString(std::u16string(text));
}

// Every field, so that a key that changes more than its own option shows.
void ExpectSame(const ConnectionOptions& actual, const ConnectionOptions& expected) {
  // The checks are not fatal, so one run names every field that differs. A field added to
  // ConnectionOptions needs a line here as well, or the tests below will not notice changes to it.
  EXPECT_EQ(Str(actual.fileName), Str(expected.fileName)) << "file name";
  EXPECT_EQ(actual.encoding, expected.encoding) << "encoding";
  EXPECT_EQ(actual.delimiters.Units(), expected.delimiters.Units()) << "delimiters";
  EXPECT_EQ(actual.startRow, expected.startRow) << "start row";
  EXPECT_EQ(actual.channelNames, expected.channelNames) << "channel names";
  EXPECT_EQ(actual.decimalPoint, expected.decimalPoint) << "decimal point";
  EXPECT_EQ(Str(actual.timeFormat), Str(expected.timeFormat)) << "time format";
  EXPECT_EQ(actual.create, expected.create) << "create";
  EXPECT_EQ(actual.readOnly, expected.readOnly) << "read-only";
  EXPECT_EQ(actual.startRowAbsent, expected.startRowAbsent) << "start row absent";
  EXPECT_EQ(actual.multiHeadings, expected.multiHeadings) << "multi headings";
  EXPECT_EQ(actual.displayXChannels, expected.displayXChannels) << "display X channels";
  EXPECT_EQ(actual.threads, expected.threads) << "threads";
}

// The parse tests start both the actual and the expected options from these same defaults, so a
// changed default could pass there unnoticed. This test is where the values themselves are fixed.
TEST(ConnectionOptions, InitialValues) {
  const ConnectionOptions o;
  EXPECT_EQ(Str(o.fileName), u"");
  // The same value that any encoding text other than "utf16" selects when it is parsed.
  EXPECT_EQ(o.encoding, 2u);
  EXPECT_EQ(o.delimiters.Units(), std::vector<char16_t>{u'\t'});
  EXPECT_EQ(o.startRow, 0);
  EXPECT_FALSE(o.channelNames);
  EXPECT_EQ(o.decimalPoint, u'.');
  EXPECT_EQ(Str(o.timeFormat), u"MM/DD/YYYY hh:mm:ss.ffffff");
  EXPECT_FALSE(o.create);
  EXPECT_FALSE(o.readOnly);
  // True until a startrow element has been seen. The row number alone cannot tell this, because 0
  // is also what "<startrow>0</startrow>" would give.
  EXPECT_TRUE(o.startRowAbsent);
  EXPECT_TRUE(o.multiHeadings);
  EXPECT_FALSE(o.displayXChannels);
  EXPECT_EQ(o.threads, 0u);
}

using Change = std::function<void(ConnectionOptions&)>;

// One row of a parse table: the text, the state it meets and the difference it must make. Fields
// not named in either change are expected to keep their initial values.
struct ParseCase {
  const char16_t* text;
  Change before;  // options before parsing, from the initial ones; may be empty
  Change after;   // what parsing changes in them; may be empty
};

// Builds two equal option sets with before, applies after to the expected one and the parser to
// the other, then compares every field. For "<delimiter>tab</delimiter>" with before = comma, both
// start with a comma, after sets a Tab in the expected set, and the parser must do the same.
void RunParseCases(std::initializer_list<ParseCase> cases) {
  for (const ParseCase& c : cases) {
    // ExpectSame does not know which row it is checking, so the trace adds the text of the row to
    // its messages.
    SCOPED_TRACE(Label(c.text));
    ConnectionOptions options;
    if (c.before) c.before(options);
    ConnectionOptions expected;
    if (c.before) c.before(expected);
    // Must come after before, since after describes only what changes from that state.
    if (c.after) c.after(expected);
    ParseConnectionParameters(options, c.text);
    ExpectSame(options, expected);
  }
}

// The file name and the read-only flag are taken together or not at all. A name that is not empty
// after trimming replaces both, while an empty one leaves both as they were.
TEST(ConnectionParameters, FileNameAndReadOnly) {
  const Change readOnly = [](ConnectionOptions& o) { o.readOnly = true; };
  // Both fields differ from their defaults, so a parser that resets either one is noticed. With
  // the name " \t " the content trims to nothing, so "/old.psm" and true must remain although the
  // element says readonly='no'.
  const Change old = [](ConnectionOptions& o) {
    o.fileName = u"/old.psm";
    o.readOnly = true;
  };
  RunParseCases({
      {u"<filename>/data/x.psm</filename>", {}, [](auto& o) { o.fileName = u"/data/x.psm"; }},
      {u"<filename>  /data/x y.psm \t</filename>",
       {},
       [](auto& o) { o.fileName = u"/data/x y.psm"; }},
      {u"<filename>/data/a&amp;b.psm</filename>",
       {},
       [](auto& o) { o.fileName = u"/data/a&b.psm"; }},
      {u"<filename>/data/&amp;lt;.psm</filename>",
       {},
       [](auto& o) { o.fileName = u"/data/&lt;.psm"; }},
      {u"<filename>/data/&lt;1&gt;.psm</filename>",
       {},
       [](auto& o) { o.fileName = u"/data/<1>.psm"; }},
      {u"<filename readonly='yes'>/x.psm</filename>",
       {},
       [](auto& o) {
         o.fileName = u"/x.psm";
         o.readOnly = true;
       }},
      {u"<filename readonly=\"yes\">/x.psm</filename>",
       {},
       [](auto& o) {
         o.fileName = u"/x.psm";
         o.readOnly = true;
       }},
      {u"<filename readonly = yes>/x.psm</filename>",
       {},
       [](auto& o) {
         o.fileName = u"/x.psm";
         o.readOnly = true;
       }},
      {u"<filename readonly=\"YES\">/x.psm</filename>",
       {},
       [](auto& o) { o.fileName = u"/x.psm"; }},
      // A new name takes its read-only flag with it, also a false one.
      {u"<filename>/x.psm</filename>", readOnly,
       [](auto& o) {
         o.fileName = u"/x.psm";
         o.readOnly = false;
       }},
      // Without a name nothing changes, whatever readonly says.
      {u"<filename readonly='no'></filename>", old, {}},
      {u"<filename readonly='no'> \t </filename>", old, {}},
      {u"<Filename>/x.psm</Filename>", {}, {}},
      {u"<FILENAME>/x.psm</FILENAME>", old, {}},
  });
}

// These keys share one rule: an element that is empty after trimming keeps the current option.
// They differ in how they treat a text they do not recognise.
TEST(ConnectionParameters, EncodingDelimiterAndDecimalPoint) {
  // Only the exact text "utf16" gives 1. Any other text that is not empty gives 2, including
  // "UTF16", so those rows start from 1 to make the change visible.
  const Change utf16 = [](ConnectionOptions& o) { o.encoding = 1; };
  const Change comma = [](ConnectionOptions& o) { o.delimiters.Assign(u','); };
  // An unknown delimiter is ignored and does not fall back to a default: "semicolon" leaves the
  // comma that was set before, and ";" leaves the initial Tab. "komma" counts as "comma". The
  // decimal point is the first character of the trimmed content, so ";," gives ';', while a single
  // space trims to nothing and keeps '.'.
  RunParseCases({
      {u"<encoding>utf16</encoding>", {}, utf16},
      {u"<encoding> utf16 </encoding>", {}, utf16},
      {u"<encoding>UTF16</encoding>", utf16, [](auto& o) { o.encoding = 2; }},
      {u"<encoding>ansi</encoding>", utf16, [](auto& o) { o.encoding = 2; }},
      {u"<encoding></encoding>", utf16, {}},
      {u"<delimiter>comma</delimiter>", {}, comma},
      {u"<delimiter>komma</delimiter>", {}, comma},
      {u"<delimiter>tab</delimiter>", comma, [](auto& o) { o.delimiters.Assign(u'\t'); }},
      {u"<delimiter>;</delimiter>", {}, {}},
      {u"<delimiter>semicolon</delimiter>", comma, {}},
      {u"<delimiter>Comma</delimiter>", {}, {}},
      {u"<delimiter></delimiter>", comma, {}},
      {u"<decimalpoint>,</decimalpoint>", {}, [](auto& o) { o.decimalPoint = u','; }},
      {u"<decimalpoint>;,</decimalpoint>", {}, [](auto& o) { o.decimalPoint = u';'; }},
      {u"<decimalpoint> </decimalpoint>", {}, {}},
      {u"<timeformat>YYYY-MM-DD hh:mm</timeformat>",
       {},
       [](auto& o) { o.timeFormat = u"YYYY-MM-DD hh:mm"; }},
      {u"<timeformat></timeformat>", {}, {}},
  });
}

TEST(ConnectionParameters, StartRowAndChannelNames) {
  // Makes the change for a startrow that has content: the row is stored and the option no longer
  // counts as absent. Both happen even when the content is not a number, as in "rows", which gives
  // row 0.
  const auto row = [](int64_t n) {
    return [n](ConnectionOptions& o) {
      o.startRow = n;
      o.startRowAbsent = false;
    };
  };
  const Change names = [](ConnectionOptions& o) { o.channelNames = true; };
  // The ends of the 64-bit range. Numbers beyond them are clamped and do not wrap:
  // 99999999999999999999 gives kMax, and its negative gives kMin.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The number may follow white space, line ends included, and a sign, and it ends at the first
  // character that is not a digit, so "  -7 rows" gives -7. In "- 4" no digit follows the sign, so
  // the result is 0. For channelnames only the exact text "no" switches off. "No" and even "0"
  // switch on.
  RunParseCases({
      {u"<startrow>12</startrow>", {}, row(12)},
      {u"<startrow>  -7 rows</startrow>", {}, row(-7)},
      {u"<startrow>+3</startrow>", {}, row(3)},
      {u"<startrow>\r\n 5</startrow>", {}, row(5)},
      {u"<startrow>rows</startrow>", {}, row(0)},
      {u"<startrow>- 4</startrow>", {}, row(0)},
      {u"<startrow>9223372036854775807</startrow>", {}, row(kMax)},
      {u"<startrow>-9223372036854775808</startrow>", {}, row(kMin)},
      {u"<startrow>99999999999999999999</startrow>", {}, row(kMax)},
      {u"<startrow>-99999999999999999999</startrow>", {}, row(kMin)},
      // Present but empty: the row stays, but it is no longer absent.
      {u"<startrow></startrow>", [](auto& o) { o.startRow = 9; },
       [](auto& o) { o.startRowAbsent = false; }},
      {u"<channelnames>yes</channelnames>", {}, names},
      {u"<channelnames>0</channelnames>", {}, names},
      {u"<channelnames>No</channelnames>", {}, names},
      {u"<channelnames>no</channelnames>", names, [](auto& o) { o.channelNames = false; }},
      {u"<channelnames></channelnames>", names, {}},
  });
}

// The two yes/no keys here work the other way round from channelnames: only the exact text "yes"
// gives true, and other text that is not empty gives false. So "YES" turns multiHeadings off.
TEST(ConnectionParameters, ModelMultiHeadingsAndXChannels) {
  const Change create = [](ConnectionOptions& o) { o.create = true; };
  const Change single = [](ConnectionOptions& o) { o.multiHeadings = false; };
  const Change showX = [](ConnectionOptions& o) { o.displayXChannels = true; };
  // Key names are matched with their case. "<Model>anything</Model>" is therefore not a model
  // element and is not refused, and "displayxchannels" has no effect. The model text is compared
  // after trimming, so the spaces and the Tab around it do no harm.
  RunParseCases({
      {u"<model>http://localhost/DataModels/QDX/RSX/1_0</model>", {}, create},
      {u"<model>  http://localhost/DataModels/QDX/RSX/1_0\t</model>", {}, create},
      {u"<model></model>", {}, {}},
      {u"<Model>anything</Model>", {}, {}},
      {u"<multiheader>no</multiheader>", {}, single},
      {u"<multiheader>YES</multiheader>", {}, single},
      {u"<multiheader>yes</multiheader>", single, [](auto& o) { o.multiHeadings = true; }},
      {u"<multiheader></multiheader>", single, {}},
      {u"<DisplayXChannels>yes</DisplayXChannels>", {}, showX},
      {u"<DisplayXChannels>Yes</DisplayXChannels>", showX,
       [](auto& o) { o.displayXChannels = false; }},
      {u"<DisplayXChannels></DisplayXChannels>", showX, {}},
      {u"<displayxchannels>yes</displayxchannels>", {}, {}},
  });
}

// A count that is not accepted leaves the current value: 10000 has five digits and is ignored, not
// cut down to 9999. Zero is accepted and stored, so it replaces an earlier 8.
TEST(ConnectionParameters, ThreadsTakeAPositiveCountOfAtMostFourDigits) {
  auto threads = [](unsigned n) { return [n](ConnectionOptions& o) { o.threads = n; }; };
  RunParseCases({
      {u"<threads>4</threads>", {}, threads(4)},
      {u"<threads> 12 </threads>", {}, threads(12)},
      {u"<threads>1</threads>", threads(8), threads(1)},
      {u"<threads>0</threads>", threads(8), threads(0)},
      {u"<threads>9999</threads>", {}, threads(9999)},
      {u"<threads>10000</threads>", {}, {}},
      {u"<threads>-2</threads>", {}, {}},
      {u"<threads>two</threads>", {}, {}},
      {u"<threads></threads>", threads(3), {}},
  });
}

// The elements stand in exactly the reverse of the order in which the parser asks for them, so
// each lookup has to search the whole text. Every value set here differs from its default, which
// makes a key that was missed visible. The line breaks between elements are skipped.
TEST(ConnectionParameters, AllKeysTogetherInAnyOrder) {
  const WString text(
      u"<DisplayXChannels>yes</DisplayXChannels>\r\n"
      u"<multiheader>no</multiheader>\r\n"
      u"<model>http://localhost/DataModels/QDX/RSX/1_0</model>\r\n"
      u"<timeformat>hh:mm</timeformat><decimalpoint>,</decimalpoint>"
      u"<channelnames>yes</channelnames><startrow>3</startrow>"
      u"<delimiter>comma</delimiter><encoding>utf16</encoding>"
      u"<filename readonly=\"yes\">/data/out.psm</filename>");
  ConnectionOptions options;
  ParseConnectionParameters(options, text);
  ConnectionOptions expected;
  expected.fileName = u"/data/out.psm";
  expected.readOnly = true;
  expected.encoding = 1;
  expected.delimiters.Assign(u',');
  expected.startRow = 3;
  expected.startRowAbsent = false;
  expected.channelNames = true;
  expected.decimalPoint = u',';
  expected.timeFormat = u"hh:mm";
  expected.create = true;
  expected.multiHeadings = false;
  expected.displayXChannels = true;
  ExpectSame(options, expected);
}

TEST(ConnectionParameters, ForeignModelIsRefused) {
  // Each text comes close to the accepted one but differs in version, letter case, host part or
  // ending. The comparison is exact, so a trailing slash is enough for a refusal.
  const char16_t* models[] = {
      u"http://localhost/DataModels/QDX/RSX/1_1",
      u"HTTP://LOCALHOST/DATAMODELS/QDX/RSX/1_0",
      u"http://localhost/datamodels/qdx/rsx/1_0",
      u"/DataModels/QDX/RSX/1_0",
      u"http://localhost/DataModels/QDX/RSX/1_0/",
      u"http://localhost/DataModels/QDX/RSX/1_0 x",
      u"yes",
  };
  for (const char16_t* model : models) {
    SCOPED_TRACE(Label(model));
    std::u16string text = u"<model>";
    text += model;
    text += u"</model>";
    ConnectionOptions options;
    // Written as try and catch instead of EXPECT_THROW because the value of the thrown code is
    // checked too, not only its type.
    try {
      ParseConnectionParameters(options, WString(text.c_str()));
      ADD_FAILURE() << "accepted";
    } catch (DataCache::cErrCodeDa code) {
      EXPECT_EQ(code, DataCache::eErrRefused);
    }
    // The refusal has to come before create is set, so that a caller who catches the error does
    // not hold options that ask for a new file.
    EXPECT_FALSE(options.create);
  }
}

// The options are changed in place and are not rolled back on a refusal. What counts is the order
// in which keys are read, not their order in the text: multiheader stands before model here and
// still has no effect.
TEST(ConnectionParameters, RefusalKeepsWhatWasReadBeforeTheModel) {
  // Keys are read in a fixed order: filename, encoding, delimiter, startrow,
  // channelnames, decimalpoint, timeformat, model, multiheader, the presence
  // of startrow, DisplayXChannels. The refusal stops the reading at model.
  const WString text(
      u"<multiheader>no</multiheader><DisplayXChannels>yes</DisplayXChannels>"
      u"<model>urn:other</model><startrow>5</startrow>"
      u"<timeformat>hh</timeformat><filename>/data/a.psm</filename>");
  ConnectionOptions options;
  EXPECT_THROW(ParseConnectionParameters(options, text), DataCache::cErrCodeDa);
  // The start row is 5 while startRowAbsent is still true, because the number is read before model
  // and the presence of the element is checked only after it. multiHeadings and displayXChannels
  // keep their defaults for the same reason.
  ConnectionOptions expected;
  expected.fileName = u"/data/a.psm";
  expected.startRow = 5;
  expected.timeFormat = u"hh";
  ExpectSame(options, expected);
  EXPECT_TRUE(options.startRowAbsent);
}

// A text is markup as soon as it holds one complete element, whatever its name or content.
// "/data/<run>.psm" has a tag but no closing one, so it counts as a plain path.
// ApplyConnectionParameters depends on this distinction.
TEST(ConnectionParameters, IsMarkup) {
  struct Case {
    const char16_t* text;
    bool markup;
  };
  const Case cases[] = {
      {u"", false},
      {u"/data/x.psm", false},
      {u"<filename>/x.psm</filename>", true},
      {u"<filename> </filename>", true},
      {u"<a></a>", true},
      {u"lead <a b='c'>d</a> trail", true},
      {u"<filename>/x.psm", false},
      {u"<filename>/x.psm</filename", false},
      {u"/data/<run>.psm", false},
      {u"<filename>/x.psm</Filename>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMarkup(c.text), c.markup) << Label(c.text);
}

// ApplyConnectionParameters has three outcomes: an empty text changes nothing, a text that is not
// markup becomes the file name and clears the read-only flag, and markup goes through the key
// parser.
TEST(ConnectionParameters, RootDataRule) {
  const Change old = [](ConnectionOptions& o) {
    o.fileName = u"/old.psm";
    o.readOnly = true;
  };
  struct Case {
    const char16_t* text;
    Change after;
  };
  // A plain text is taken as it stands: "  " is not trimmed and "&amp;" is not replaced, unlike
  // the content of a filename element. An unfinished "<filename>/x.psm" therefore becomes a file
  // name with the tag in it.
  const Case cases[] = {
      {u"", {}},
      // Not markup: the whole text is the file name, not read-only.
      {u"/data/2024-03-05T14:07:09.psm",
       [](auto& o) {
         o.fileName = u"/data/2024-03-05T14:07:09.psm";
         o.readOnly = false;
       }},
      {u"<filename>/x.psm",
       [](auto& o) {
         o.fileName = u"<filename>/x.psm";
         o.readOnly = false;
       }},
      {u"/data/<run>.psm",
       [](auto& o) {
         o.fileName = u"/data/<run>.psm";
         o.readOnly = false;
       }},
      {u"  ",
       [](auto& o) {
         o.fileName = u"  ";
         o.readOnly = false;
       }},
      {u"/data/a&amp;b.psm",
       [](auto& o) {
         o.fileName = u"/data/a&amp;b.psm";
         o.readOnly = false;
       }},
      // Markup is parsed; a text without filename keeps the file name.
      {u"<filename>/y.psm</filename>",
       [](auto& o) {
         o.fileName = u"/y.psm";
         o.readOnly = false;
       }},
      {u"<encoding>utf16</encoding>", [](auto& o) { o.encoding = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Label(c.text));
    ConnectionOptions options;
    // Starting from a named, read-only state shows both effects: plain names must clear the flag,
    // while the encoding row must leave the name and the flag alone.
    old(options);
    ConnectionOptions expected;
    old(expected);
    if (c.after) c.after(expected);
    ApplyConnectionParameters(options, c.text);
    ExpectSame(options, expected);
  }
}

TEST(ConnectionParameters, RootDataRuleRefusesForeignModel) {
  ConnectionOptions options;
  EXPECT_THROW(ApplyConnectionParameters(options, u"<model>x</model>"), DataCache::cErrCodeDa);
  // The closing tag has no '>', so the text holds no complete element. It is taken as a file name,
  // and its model is not looked at.
  EXPECT_NO_THROW(ApplyConnectionParameters(options, u"<model>x</model"));
  EXPECT_EQ(Str(options.fileName), u"<model>x</model");
}

}  // namespace
}  // namespace rsx_1_0
