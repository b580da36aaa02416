// The file and its global header: identification, header lines, validity.
#include <gtest/gtest.h>

#include "format/IChannelGroup.h"
#include "format/psmFile.h"
#include "format/psmGlobalHeader.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace hx::test {
namespace {

// Drives psmFile through whole text files and checks what its global header makes of them: which
// texts are refused with code 62, how keys, separators, dates and modes are read, and how a header
// made by Create differs from one read from a file. Texts are written with Put and opened through
// OpenCode or Opened into the fixture's file_, after which Value or the header's interface shows
// what was read. Value and Opened use the header directly, so they are for texts that open. Tests
// that loop over cases take a fresh psmFile for each case.
class Header : public PsmTest {
 protected:
  // Opens the text as a file; the code Open throws (0 when it opened).
  uint32_t OpenCode(const std::string& text) {
    // The name is fixed because AHeaderReadFromTheFileIgnoresSetters compares the header's path
    // with it.
    const dsc::WString path = Put("file.psm", text);
    return ThrownCode([&] { file_.Open(path, true); });
  }
  IFileHeader& Opened(const std::string& text) {
    EXPECT_EQ(OpenCode(text), 0u);
    EXPECT_NE(file_.GetHeader(), nullptr);
    return *file_.GetHeader();
  }
  // The value starts empty, so a key that is not stored reads as "", just like a key stored
  // without text.
  std::string Value(const char* key) {
    dsc::WString value;
    file_.GetHeader()->GetValue(W(key), value);
    return Narrow(value);
  }

  // Shared by the helpers above. GoogleTest builds a new fixture for each test, so no header
  // carries over from one test to the next.
  psmFile file_;
};

// Every line gets a key of its own and a value. The lines are no settings; they only use up places
// in the 200 lines searched for Time.
std::string Filler(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "Key_" + std::to_string(i) + "\tv\n";
  return text;
}

// The text goes to Put as it stands, so the cases apply Crlf themselves. The label is printed when
// an expectation fails.
struct RefusedCase {
  const char* label;
  std::string text;
};

TEST_F(Header, RefusedFilesAndHeadersGiveCode62) {
  const std::string segment = TwoChannelSegment();
  // Three settings without Date and Time, so that each case can place, reorder or spoil those two
  // lines itself.
  const std::string settings = "Separator\tTab\nMulti_Headings\tYes\nX_Columns\tOne\n";
  // In the case without Time, three settings, Date and 196 filler lines make 200, which puts Time
  // on the 201st line after the first. In the case that repeats Multi_Headings, the repeated lines
  // do not stand in for the X_Columns line that is not there.
  const RefusedCase cases[] = {
      {"empty file", ""},
      {"first field waveform", Crlf("waveform\t\n" + settings + "Date\t2024/03/05\nTime\t1\n" +
                                    "***End_of_Header***\n" + segment)},
      {"first field another text",
       Crlf("Measurement\t\n" + settings + "Date\t2024/03/05\nTime\t1\n***End_of_Header***\n" +
            segment)},
      {"X_Columns and Multi_X_Cols",
       Crlf(HeaderWith(settings + "Multi_X_Cols\tNo\n" + "Date\t2024/03/05\nTime\t14:07:09\n") +
            segment)},
      {"Date after Time",
       Crlf(HeaderWith(settings + "Time\t14:07:09\nDate\t2024/03/05\n") + segment)},
      {"three settings", Crlf(HeaderWith("Separator\tTab\nX_Columns\tOne\nDate\t2024/03/05\n"
                                         "Time\t14:07:09\n") +
                              segment)},
      {"Multi_Headings twice and no X_Columns",
       Crlf(HeaderWith("Separator\tTab\nMulti_Headings\tYes\nMulti_Headings\tYes\nMulti_Headings\t"
                       "Yes\nMulti_Headings\tYes\nDate\t2024/03/05\nTime\t1\n") +
            segment)},
      {"ends after the end-of-header line", Crlf(HeaderWith(StandardSettings()))},
      {"ends after the Time line", Crlf("Plimsor Measurement\t\n" + StandardSettings())},
      {"no Time within 200 lines",
       Crlf(HeaderWith(settings + "Date\t2024/03/05\n" + Filler(196) + "Time\t14:07:09\n") +
            segment)},
      {"no segment", Crlf(HeaderWith(StandardSettings()) + "\nsomething\t1\nelse\t2\n")},
      {"Channels count without digits", Crlf(HeaderWith(StandardSettings()) + "\nChannels\tmany\n" +
                                             segment.substr(segment.find("Samples")))},
      {"Date no pattern reads",
       Crlf(HeaderWith(settings + "Date\tyesterday\nTime\t14:07:09\n") + segment)},
  };
  for (const RefusedCase& c : cases) {
    psmFile file;
    const dsc::WString path = Put("refused.psm", c.text);
    EXPECT_EQ(ThrownCode([&] { file.Open(path, true); }), 62u) << c.label;
    // A refused text leaves no header behind, so callers can tell from the null pointer as well as
    // from the code.
    EXPECT_EQ(file.GetHeader(), nullptr) << c.label;
  }
}

// Nothing is put at this path first. The code is the same as for a refused text, so the code alone
// does not tell the two apart.
TEST_F(Header, AMissingFileGivesCode62) {
  EXPECT_EQ(ThrownCode([&] { file_.Open(WidePath("none.psm"), true); }), 62u);
  EXPECT_EQ(file_.GetHeader(), nullptr);
}

// The check ignores case and outer spaces. "Plimsor" needs a second word to be accepted, and a
// waveform file is told apart from an unknown one.
TEST_F(Header, TheFormatCheckNamesWhatTheFirstFieldIs) {
  struct Case {
    const char* first;
    int32_t check;
  } const cases[] = {
      {"Plimsor Measurement", psmFile::kFormatAccepted},
      {"PLIMSOR datafile", psmFile::kFormatAccepted},
      {"  plimsor measurement  ", psmFile::kFormatAccepted},
      {"WaveForm", psmFile::kFormatUnsupported},
      {"Plimsor", psmFile::kFormatUnknown},
  };
  for (const Case& c : cases) {
    psmFile file;
    // A comma ends the first field here, although other headers use Tab: the Separator line has
    // not been read yet at that point, so both count.
    const dsc::WString path =
        Put("check.psm", Crlf(std::string(c.first) + ",\n" + StandardSettings() +
                              "***End_of_Header***\n" + TwoChannelSegment()));
    // The code is dropped on purpose, since some cases open and others throw. The result of the
    // check can be read after either.
    ThrownCode([&] { file.Open(path, true); });
    EXPECT_EQ(file.GetFormatCheck(), c.check) << c.first;
    EXPECT_EQ(file.GetHeader() != nullptr, c.check == psmFile::kFormatAccepted) << c.first;
  }
}

// An hour past noon shows that the time is kept on a 24-hour clock, and .250 that the fraction of
// the second is kept as 0.25.
TEST_F(Header, TheHourOfTheTimeSurvives) {
  IFileHeader& header = Opened(StandardFile());
  util::conv::TimeStamp when;
  header.GetDateTime(when);
  EXPECT_EQ(when, Stamp(2024, 3, 5, 14, 7, 9, 0.25));
}

TEST_F(Header, KeysAndValuesIgnoreCaseBeforeTheSeparatorBothTabAndCommaSeparate) {
  // "SEPARATOR,comma": the comma separates the key from its value, and the
  // value selects comma for the rest of the file.
  const std::string text = Crlf(
      "Plimsor Measurement,\nSEPARATOR,comma\nmulti_headings,YES\nx_columns,one\n"
      "Operator,Ann\tLee\ndate,2024/03/05\nTIME,14:07:09.250\n***End_of_Header***,\n"
      "\nChannels,1,\nSamples,2,\nDate,2024/03/05,\nTime,14:07:09.250,\nX_Dimension,Time,\n"
      "X0,0,\nDelta_X,1,\n***End_of_Header***\nX_Value,A\tB,Comment\n0,1,G\n1,2,\n");
  IFileHeader& header = Opened(text);
  EXPECT_EQ(Value("Operator"), "Ann\tLee");
  ASSERT_EQ(header.GetChannelGroupCount(), 1u);
  IChannelGroup* group = header.GetChannelGroup(0);
  ASSERT_EQ(group->GetChannelCount(), 1u);
  dsc::WString name;
  group->GetChannel(0)->GetName(name);
  EXPECT_EQ(Narrow(name), "A\tB");  // Tab no longer separates
  // The first field of each data line is the X value, so "0,1,G" and "1,2," give the channel 1 and
  // 2.
  EXPECT_TRUE(SameValues({1, 2}, ReadAll(*group->GetChannel(0))));
}

// Multi_X_Cols fills the place of the Separator line: four settings still stand before Time, while
// the case with three of them is refused above.
TEST_F(Header, WithoutASeparatorLineOnlyTabSeparatesAfterTheHeader) {
  const std::string text = Crlf(
      HeaderWith(
          "Multi_Headings\tYes\nX_Columns\tOne\nMulti_X_Cols\tNo\nDate\t2024/03/05\nTime\t1\n") +
      "\nChannels\t1\t\nSamples\t2\t\nDate\t2024/03/05\t\n"
      "Time\t14:07:09\t\nX_Dimension\tTime\t\nX0\t0\t\nDelta_X\t1\t\n"
      "***End_of_Header***\nX_Value\tA,B\tComment\n0\t1,5\tG\n1\t2\t\n");
  IFileHeader& header = Opened(text);
  IChannelGroup* group = header.GetChannelGroup(0);
  ASSERT_EQ(group->GetChannelCount(), 1u);
  dsc::WString name;
  group->GetChannel(0)->GetName(name);
  EXPECT_EQ(Narrow(name), "A,B");
  // "1,5" is one field; with the decimal point '.' it starts with the number 1.
  EXPECT_TRUE(SameValues({1, 2}, ReadAll(*group->GetChannel(0))));
}

// Here Multi_X_Cols makes up for the Date line, so that four settings precede Time.
TEST_F(Header, AHeaderWithoutDateKeepsTheDefaultDateAndReadsSegmentDatesWithSlashes) {
  const std::string text =
      Crlf(HeaderWith("Separator\tTab\nMulti_Headings\tYes\nX_Columns\tOne\nMulti_X_Cols\tNo\n"
                      "Time\t08:09:10.5\n") +
           "\nChannels\t1\t\nSamples\t1\t\nDate\t2021/07/08\t\nTime\t16:17:18.125\t\n"
           "X_Dimension\tTime\t\nX0\t0\t\nDelta_X\t1\t\n***End_of_Header***\nX_Value\tA\tComment\n"
           "0\t1\t\n");
  IFileHeader& header = Opened(text);
  util::conv::TimeStamp when;
  header.GetDateTime(when);
  // Only the day is the default; the time of day still comes from the header's Time line,
  // 08:09:10.5.
  EXPECT_EQ(when, Stamp(2003, 12, 22, 8, 9, 10, 0.5));
  util::conv::TimeStamp date;
  header.GetChannelGroup(0)->GetChannel(0)->GetDate(date);
  // The segment's Date and Time lines are joined into one time stamp for the channel.
  EXPECT_EQ(date, Stamp(2021, 7, 8, 16, 17, 18, 0.125));
}

// The header's Date is written with dots and so are the segment's dates, which have to be read in
// the same notation. The month "3" shows that one digit is enough.
TEST_F(Header, DatesWithDotsSelectTheDotNotation) {
  const std::string text =
      Crlf(HeaderWith("Separator\tTab\nMulti_Headings\tYes\nX_Columns\tOne\nDate\t2024.3.05\n"
                      "Time\t01:02:03\n") +
           "\nChannels\t1\t\nSamples\t1\t\nDate\t2021.07.08\t\nTime\t16:17:18\t\n"
           "X_Dimension\tTime\t\nX0\t0\t\nDelta_X\t1\t\n***End_of_Header***\nX_Value\tA\tComment\n"
           "0\t1\t\n");
  IFileHeader& header = Opened(text);
  util::conv::TimeStamp when;
  header.GetDateTime(when);
  EXPECT_EQ(when, Stamp(2024, 3, 5, 1, 2, 3));
  util::conv::TimeStamp date;
  header.GetChannelGroup(0)->GetChannel(0)->GetDate(date);
  EXPECT_EQ(date, Stamp(2021, 7, 8, 16, 17, 18));
}

// "Project" and "project" are one key, so P2 replaces P1. The line that holds nothing but a tab
// has neither key nor value and must not stop the reading.
TEST_F(Header, OtherKeysAreKeptTheLaterValueWinsAndEmptyValuesAreSkipped) {
  Opened(Crlf(HeaderWith("Operator\tAnn\nProject\tP1\nproject\tP2\nDescription\t\n\t\n"
                         "Custom_Key\tx y\n" +
                         StandardSettings()) +
              TwoChannelSegment()));
  EXPECT_EQ(Value("Operator"), "Ann");
  EXPECT_EQ(Value("PROJECT"), "P2");
  EXPECT_EQ(Value("Description"), "");
  EXPECT_EQ(Value("Custom_Key"), "x y");
  // This line comes with StandardSettings: a line among the settings that is none itself is kept
  // like any other key.
  EXPECT_EQ(Value("Writer_Version"), "0.92");
  EXPECT_EQ(Value("Date"), "");  // settings are not stored as keys
}

TEST_F(Header, TwoHundredLinesHoldTheHeader) {
  // Four settings lines, 195 others and Time: the 200th line after the first.
  // (The refused file above holds one line more.)
  EXPECT_EQ(OpenCode(Crlf(HeaderWith("Separator\tTab\nMulti_Headings\tYes\nX_Columns\tOne\n"
                                     "Date\t2024/03/05\n" +
                                     Filler(195) + "Time\t14:07:09\n") +
                          TwoChannelSegment())),
            0u);
}

// The setters neither throw nor change anything: Operator stays empty and the date stays that of
// the file.
TEST_F(Header, AHeaderReadFromTheFileIgnoresSetters) {
  IFileHeader& header = Opened(StandardFile());
  header.SetValue(W("Operator"), W("Bob"));
  header.SetDateTime(Stamp(2000, 1, 1));
  EXPECT_EQ(Value("Operator"), "");
  util::conv::TimeStamp when;
  header.GetDateTime(when);
  EXPECT_EQ(when, Stamp(2024, 3, 5, 14, 7, 9, 0.25));
  // The count is one past the last index, and the answer is null instead of an error.
  EXPECT_EQ(header.GetChannelGroup(header.GetChannelGroupCount()), nullptr);
  dsc::WString path;
  header.GetFilePath(path);
  EXPECT_EQ(path, WidePath("file.psm"));
}

// Yes, No, One and Multi are read without regard to case. A word that is not known falls back:
// "sure" counts as no multi headings and "many" as Multi. Without X_Columns, Multi_X_Cols decides,
// with No giving One and Yes giving Multi.
TEST_F(Header, ModesAndMultiHeadingsAsTheHeaderSaysThem) {
  struct Case {
    std::string settings;
    uint32_t mode;
    bool multiHeadings;
  } const cases[] = {
      {"Multi_Headings\tyes\nX_Columns\tNO\n", kXColumnsNo, true},
      {"Multi_Headings\tYes\nX_Columns\tone\n", kXColumnsOne, true},
      {"Multi_Headings\tNo\nX_Columns\tMulti\n", kXColumnsMulti, false},
      {"Multi_Headings\tsure\nX_Columns\tmany\n", kXColumnsMulti, false},
      {"Multi_Headings\tYes\nMulti_X_Cols\tNo\n", kXColumnsOne, true},
      {"Multi_Headings\tYes\nMulti_X_Cols\tYes\n", kXColumnsMulti, true},
  };
  for (const Case& c : cases) {
    psmFile file;
    // The segment has one channel: every mode can read it.
    const dsc::WString path =
        Put("modes.psm",
            Crlf(HeaderWith("Separator\tTab\n" + c.settings + "Date\t2024/03/05\nTime\t1\n") +
                 "\nChannels\t1\t\nSamples\t1\t\nDate\t2024/03/05\t\nTime\t1\t\nX_Dimension\tT\t\n"
                 "X0\t0\t\nDelta_X\t1\t\n***End_of_Header***\n" +
                 (c.mode == kXColumnsMulti ? "X_Value\tA\tComment\n" : "X_Value\tA\tComment\n") +
                 "0\t1\t\n"));
    // Fatal, because the lines below use the header, which is null after a refused open.
    ASSERT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u) << c.settings;
    auto* header = static_cast<psmGlobalHeader*>(file.GetHeader());
    EXPECT_EQ(header->GetXColumnMode(), c.mode) << c.settings;
    EXPECT_EQ(header->GetMultiHeadings(), c.multiHeadings) << c.settings;
  }
}

TEST_F(Header, WithoutMultiHeadingsANewFileTakesOneGroup) {
  psmFile file;
  file.Create(WidePath("new.psm"), util::file::CharSet{u'\t'}, false, 1);
  // Starts at 7 so that the 0 expected below proves the call wrote it.
  uint32_t index = 7;
  EXPECT_NE(file.GetHeader()->CreateChannelGroup(index), nullptr);
  EXPECT_EQ(index, 0u);
  // The second group is refused with null rather than an exception, and the count stays at 1.
  EXPECT_EQ(file.GetHeader()->CreateChannelGroup(index), nullptr);
  EXPECT_EQ(file.GetHeader()->GetChannelGroupCount(), 1u);

  psmFile multi;
  multi.Create(WidePath("multi.psm"), util::file::CharSet{u'\t'}, true, 1);
  EXPECT_NE(multi.GetHeader()->CreateChannelGroup(index), nullptr);
  EXPECT_NE(multi.GetHeader()->CreateChannelGroup(index), nullptr);
  // The index is that of the group created last, counted from 0.
  EXPECT_EQ(index, 1u);
}

TEST_F(Header, ANewHeaderStartsAtTheCurrentLocalTimeAndTakesSetters) {
  psmFile file;
  file.Create(WidePath("new.psm"), util::file::CharSet{u','}, true, 1);
  auto* header = static_cast<psmGlobalHeader*>(file.GetHeader());
  EXPECT_EQ(header->GetSeparator(), u',');
  util::conv::TimeStamp when;
  header->GetDateTime(when);
  // The real clock is used here, so only a lower bound for the year can be checked.
  EXPECT_GE(when.year, 2024);
  // The start time is in whole seconds, unlike times read from a file, which may carry a fraction.
  EXPECT_EQ(when.fraction, 0.0);
  // Unlike a header read from a file, a created one takes the value, and finds it again under a
  // key in other case.
  header->SetValue(W("Operator"), W("Ann"));
  dsc::WString value;
  header->GetValue(W("operator"), value);
  EXPECT_EQ(Narrow(value), "Ann");
  // A null key is an error with a code of its own, 64, not the 62 of refused files.
  EXPECT_EQ(ThrownCode([&] { header->IndexOf(nullptr); }), 64u);
}

}  // namespace
}  // namespace hx::test
