// Reading segments: every variant of the format, the refused segments and
// the edge cases of rows, headings and data lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "format/IChannelGroup.h"
#include "format/psmFile.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace hx::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One channel as it should be read. It has no date, so Check does not compare dates and a test
// that cares about them reads them itself.
struct Expected {
  std::string name;
  std::string unit;
  std::string xUnit;
  std::string xDimension;
  uint32_t samples;
  double x0;
  double deltaX;
  std::vector<double> values;
};

class SegmentRead : public PsmTest {
 protected:
  // The returned header belongs to file_ and stays usable until the test ends or file_ is opened
  // again. The fatal ASSERT macros need a function returning void, so a missing header throws
  // instead, which ends the test as failed.
  IFileHeader& Open(const std::string& text, bool showX = false) {
    const dsc::WString path = Put("file.psm", text);
    if (showX) file_.ShowXChannels();
    const uint32_t code = ThrownCode([&] { file_.Open(path, true); });
    EXPECT_EQ(code, 0u);
    if (file_.GetHeader() == nullptr) throw std::runtime_error("not opened");
    return *file_.GetHeader();
  }
  static std::string GroupName(IChannelGroup& group) {
    dsc::WString name;
    group.GetName(name);
    return Narrow(name);
  }
  static void Check(IChannelGroup& group, const std::vector<Expected>& expected,
                    const std::string& label) {
    ASSERT_EQ(group.GetChannelCount(), expected.size()) << label;
    for (size_t c = 0; c < expected.size(); ++c) {
      const ChannelSnapshot read = Snapshot(*group.GetChannel(static_cast<uint32_t>(c)));
      const Expected& e = expected[c];
      EXPECT_EQ(read.name, e.name) << label << " channel " << c;
      EXPECT_EQ(read.unit, e.unit) << label << " channel " << c;
      EXPECT_EQ(read.xUnit, e.xUnit) << label << " channel " << c;
      EXPECT_EQ(read.xDimension, e.xDimension) << label << " channel " << c;
      EXPECT_EQ(read.samples, e.samples) << label << " channel " << c;
      // Comparing exactly works because the X0 and Delta_X texts used with this check, such as
      // 0,25 and 2,5E1, have exact values as doubles.
      EXPECT_EQ(read.x0, e.x0) << label << " channel " << c;
      EXPECT_EQ(read.deltaX, e.deltaX) << label << " channel " << c;
      EXPECT_TRUE(SameValues(e.values, read.values)) << label << " channel " << c;
    }
  }

  psmFile file_;
};

struct VariantCase {
  const char* label;
  std::string text;
  std::string group;
  std::vector<Expected> channels;
};

TEST_F(SegmentRead, EveryVariantOfTheFormatReads) {
  // The rows from Date to the end of the segment header, shared by the mode No case and the older
  // block case. X0 and Delta_X differ between the two channels, so swapped columns show.
  const std::string rows2 =
      "Date\t2024/03/05\t2024/03/05\t\nTime\t1:0:0\t1:0:0\t\nX_Dimension\tTime\tTime\t\n"
      "X0\t0\t5\t\nDelta_X\t0.5\t2\t\n***End_of_Header***\n";
  // The columns depend on the mode. With No the data lines begin with an empty field, with One
  // they begin with a single X for all channels, and with Multi each channel has an X column
  // before it. Rows in mode Multi therefore have two fields per channel: the Y units ms, V, s, A
  // give V to the first channel and A to the second. Where the second field of a pair is empty,
  // the first one counts. With a single X column an empty unit stays empty, as for C in the last
  // case.
  const VariantCase cases[] = {
      {"mode No",
       Crlf(HeaderWith(StandardSettings("No")) + "\nChannels\t2\t\t\nSamples\t2\t2\t\n" + rows2 +
            "X_Value\tA\tB\tComment\n\t1\t2\tG\n\t3\t4\t\n"),
       "G",
       {{"A", "", "", "Time", 2, 0, 0.5, {1, 3}}, {"B", "", "", "Time", 2, 5, 2, {2, 4}}}},
      {"mode One with commas",
       Crlf("Plimsor Measurement,\nSeparator,Comma\nMulti_Headings,Yes\nX_Columns,One\n"
            "Date,2024/03/05\nTime,1:0:0\n***End_of_Header***,\n\nChannels,2,,\n"
            "Samples,2,2,\nDate,2024/03/05,2024/03/05,\nTime,1:0:0,1:0:0,\n"
            "X_Dimension,Time,Time,\nX0,0,5,\nDelta_X,0.5,2,\n***End_of_Header***\n"
            "X_Value,A,B,Comment\n0,1,2,G\n0.5,3,4,\n"),
       "G",
       {{"A", "", "", "Time", 2, 0, 0.5, {1, 3}}, {"B", "", "", "Time", 2, 5, 2, {2, 4}}}},
      {"mode Multi as written",
       Crlf(HeaderWith(StandardSettings("Multi")) +
            "\nChannels\t2\t\t\t\nSamples\t2\t\t3\t\nDate\t2024/03/05\t\t2024/03/05\t\n"
            "Time\t1:0:0\t\t1:0:0\t\nY_Unit_Label\tV\t\tA\t\nX_Unit_Label\ts\t\tms\t\n"
            "X_Dimension\tTime\t\tLength\t\nX0\t0\t\t5\t\nDelta_X\t0.5\t\t2\t\n"
            "***End_of_Header***\nX_Value\tA\tX_Value\tB\tComment\n0\t1\t5\t2\tG\n"
            "0.5\t3\t7\t4\t\n\t\t9\t6\t\n"),
       "G",
       {{"A", "V", "s", "Time", 2, 0, 0.5, {1, 3}},
        {"B", "A", "ms", "Length", 3, 5, 2, {2, 4, 6}}}},
      {"mode Multi with a unit field for every column",
       Crlf(HeaderWith(StandardSettings("Multi")) +
            "\nChannels\t2\nSamples\t2\t2\t2\t2\nDate\t2024/03/05\t2024/03/05\t2024/03/05\t"
            "2024/03/05\nTime\t1:0:0\nY_Unit_Label\tms\tV\ts\tA\nX_Unit_Label\tms\tms\ts\ts\n"
            "X_Dimension\tT\tT\tL\tL\nX0\t0\t0\t5\t5\nDelta_X\t1\t1\t2\t2\n"
            "***End_of_Header***\nX_Value\tA\tX_Value\tB\tComment\n0\t1\t5\t2\t\n1\t3\t7\t4\t\n"),
       "Plimsor_Data",
       {{"A", "V", "ms", "T", 2, 0, 1, {1, 3}}, {"B", "A", "s", "L", 2, 5, 2, {2, 4}}}},
      {"mode Multi with own X entries",
       Crlf(HeaderWith(StandardSettings("Multi")) +
            "\nChannels\t2\nSamples\t2\t2\t3\t3\nDate\t2024/03/05\t2024/03/05\t2024/03/05\t"
            "2024/03/05\nTime\t1:0:0\nX_Dimension\tT\tT\tL\tL\nX0\t0\t0\t5\t5\n"
            "Delta_X\t1\t1\t2\t2\n***End_of_Header***\nX_Value\tA\tX_Value\tB\tComment\n"
            "0\t1\t5\t2\t\n1\t3\t7\t4\t\n\t\t9\t6\t\n"),
       "Plimsor_Data",
       {{"A", "", "", "T", 2, 0, 1, {1, 3}}, {"B", "", "", "L", 3, 5, 2, {2, 4, 6}}}},
      {"older Multi_X_Cols without multi headings, blocks of lines",
       Crlf(HeaderWith("Separator\tTab\nMulti_Headings\tNo\nMulti_X_Cols\tNo\n"
                       "Date\t2024/03/05\nTime\t1:0:0\n") +
            "\nChannels\t2\t\t\nSamples\t2\t1\t\n" + rows2 +
            "X_Value\tA\tB\tComment\n0\t1\t2\tG\n0.5\t3\t\t\n1\t5\t6\tG\n1.5\t7\t\t\n"),
       "G",
       {{"A", "", "", "Time", 2, 0, 0.5, {1, 3, 5, 7}}, {"B", "", "", "Time", 1, 5, 2, {2, 6}}}},
      {"decimal comma",
       Crlf(HeaderWith("Separator\tTab\nDecimal_Separator\t,\nMulti_Headings\tYes\n"
                       "X_Columns\tOne\nDate\t2024/03/05\nTime\t1:0:0\n") +
            "\nChannels\t2\t\t\nSamples\t2\t2\t\nDate\t2024/03/05\t2024/03/05\t\n"
            "Time\t1:0:0\t1:0:0\t\nX_Dimension\tTime\tTime\t\nX0\t0,25\t5\t\n"
            "Delta_X\t0,5\t2,5E1\t\n***End_of_Header***\nX_Value\tA\tB\tComment\n"
            "0\t1,5\t-2,25\tG\n0,5\t3.5\t1e3\t\n"),
       "G",
       {{"A", "", "", "Time", 2, 0.25, 0.5, {1.5, 3.5}},
        {"B", "", "", "Time", 2, 5, 25, {-2.25, 1000}}}},
      {"unit rows with empty units",
       Crlf(HeaderWith(StandardSettings()) +
            "\nChannels\t3\t\t\t\nSamples\t1\t1\t1\t\nDate\t2024/03/05\t2024/03/05\t2024/03/05\t\n"
            "Time\t1:0:0\t1:0:0\t1:0:0\t\nY_Unit_Label\t\tmV\t\t\nX_Unit_Label\ts\tms\ts\t\n"
            "X_Dimension\tTime\tTime\tTime\t\nX0\t0\t0\t0\t\nDelta_X\t1\t1\t1\t\n"
            "***End_of_Header***\nX_Value\tA\tB\tC\tComment\n0\t1\t2\t3\t\n"),
       "Plimsor_Data",
       {{"A", "", "s", "Time", 1, 0, 1, {1}},
        {"B", "mV", "ms", "Time", 1, 0, 1, {2}},
        {"C", "", "s", "Time", 1, 0, 1, {3}}}},
  };
  // In the older case Samples is 2 and 1, so four data lines make two blocks of two. A takes both
  // lines of a block and gets 1, 3, 5, 7. B takes only the first and gets 2, 6; its empty fields
  // lie outside its samples and add no NaN. With a decimal comma a point is accepted as well, so
  // 3.5 keeps its value next to 1,5.
  for (const VariantCase& c : cases) {
    psmFile file;
    const dsc::WString path = Put("variant.psm", c.text);
    ASSERT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u) << c.label;
    ASSERT_EQ(file.GetHeader()->GetChannelGroupCount(), 1u) << c.label;
    IChannelGroup& group = *file.GetHeader()->GetChannelGroup(0);
    EXPECT_EQ(GroupName(group), c.group) << c.label;
    Check(group, c.channels, c.label);
  }
}

TEST_F(SegmentRead, SeveralSegmentsBecomeGroupsInOrder) {
  // The text given to TwoChannelSegment comes back as the group name. The third segment has none
  // and gets the default name, without disturbing the order.
  IFileHeader& header = Open(Crlf(HeaderWith(StandardSettings()) + TwoChannelSegment("First") +
                                  TwoChannelSegment("Second") + TwoChannelSegment("")));
  ASSERT_EQ(header.GetChannelGroupCount(), 3u);
  EXPECT_EQ(GroupName(*header.GetChannelGroup(0)), "First");
  EXPECT_EQ(GroupName(*header.GetChannelGroup(1)), "Second");
  EXPECT_EQ(GroupName(*header.GetChannelGroup(2)), "Plimsor_Data");
  for (uint32_t g = 0; g < 3; ++g) {
    IChannelGroup& group = *header.GetChannelGroup(g);
    EXPECT_EQ(group.GetIndex(), g);
    Check(group,
          {{"A", "", "", "Time", 2, 0, 0.5, {1, 3}}, {"B", "", "", "Time", 2, 0, 0.5, {2, 4}}},
          "segment " + std::to_string(g));
  }
}

TEST_F(SegmentRead, AChannelNeverReportsMoreValuesThanTheFileHolds) {
  // These rows promise three samples and stop after the heading line, so each use decides how many
  // data lines really follow.
  const std::string rows =
      "\nChannels\t1\t\nSamples\t3\t\nDate\t2024/03/05\t\nTime\t1:0:0\t\n"
      "X_Dimension\tTime\t\nX0\t0\t\nDelta_X\t1\t\n***End_of_Header***\nX_Value\tA\tComment\n";
  // Two of three lines, then the next segment; two lines, then the end; no
  // data line before the next segment.
  IFileHeader& header =
      Open(Crlf(HeaderWith(StandardSettings()) + rows + "0\t1\tG\n1\t2\t\n" + rows +
                "\nchannels\t1\t\nSamples\t1\t\nDate\t2024/03/05\t\nTime\t1:0:0\t\n"
                "X_Dimension\tTime\t\nX0\t0\t\nDelta_X\t1\t\n***End_of_Header***\n"
                "X_Value\tA\tComment\n7\t9\tH\n" +
                rows + "0\t5\t\n1\t6"));
  // The segment after the one without data lines begins with "channels" in lower case and must
  // still start a group of its own.
  ASSERT_EQ(header.GetChannelGroupCount(), 4u);
  // The sample count keeps the 3 from its row, while the values end with the lines that are there,
  // here 2. A segment cut short is neither refused nor padded with NaN.
  Check(*header.GetChannelGroup(0), {{"A", "", "", "Time", 3, 0, 1, {1, 2}}}, "truncated");
  Check(*header.GetChannelGroup(1), {{"A", "", "", "Time", 3, 0, 1, {}}}, "no data lines");
  EXPECT_EQ(GroupName(*header.GetChannelGroup(1)), "Plimsor_Data");
  Check(*header.GetChannelGroup(2), {{"A", "", "", "Time", 1, 0, 1, {9}}}, "full");
  EXPECT_EQ(GroupName(*header.GetChannelGroup(2)), "H");
  // The last data line has neither a closing separator nor a line end, and its 6 still counts.
  Check(*header.GetChannelGroup(3), {{"A", "", "", "Time", 3, 0, 1, {5, 6}}}, "file end");
}

TEST_F(SegmentRead, AChannelsLineWithoutAnIntegerEndsTheSegments) {
  // A word in place of the channel count is no error: the file opens with the group before it, and
  // the valid segment after it is not reached. A count of 0 is treated differently and refuses the
  // file, as the next test shows.
  IFileHeader& header = Open(Crlf(HeaderWith(StandardSettings()) + TwoChannelSegment() +
                                  "\nChannels\tnone\n" + TwoChannelSegment()));
  EXPECT_EQ(header.GetChannelGroupCount(), 1u);
}

TEST_F(SegmentRead, SegmentsThatCannotBeReadGiveCode65) {
  // Put after "Channels 2" in this order, these parts make a complete segment. The cases drop
  // rows, change counts or cut the text off.
  const std::string samples = "Samples\t2\t2\t\n";
  const std::string dates = "Date\t2024/03/05\t2024/03/05\t\nTime\t1:0:0\t1:0:0\t\n";
  const std::string xRows = "X_Dimension\tTime\tTime\t\nX0\t0\t0\t\nDelta_X\t1\t1\t\n";
  const std::string headings = "***End_of_Header***\nX_Value\tA\tB\tComment\n0\t1\t2\t\n";
  struct Case {
    const char* label;
    std::string segment;
  } const cases[] = {
      {"no Samples row", "\nChannels\t2\n" + dates + xRows + headings},
      {"Samples two entries short", "\nChannels\t3\n" + samples + dates + xRows + headings},
      {"Samples one entry too many", "\nChannels\t1\n" + samples + dates + xRows + headings},
      {"no Date row", "\nChannels\t2\n" + samples + "Time\t1:0:0\t1:0:0\t\n" + xRows + headings},
      {"no Time row",
       "\nChannels\t2\n" + samples + "Date\t2024/03/05\t2024/03/05\t\n" + xRows + headings},
      {"X_Dimension of three channels", "\nChannels\t2\n" + samples + dates +
                                            "X_Dimension\tT\tT\tT\tT\n" +
                                            "X0\t0\t0\t\nDelta_X\t1\t1\t\n" + headings},
      {"no X0 row", "\nChannels\t2\n" + samples + dates +
                        "X_Dimension\tTime\tTime\t\nDelta_X\t1\t1\t\n" + headings},
      {"no Delta_X row",
       "\nChannels\t2\n" + samples + dates + "X_Dimension\tTime\tTime\t\nX0\t0\t0\t\n" + headings},
      {"no heading line", "\nChannels\t2\n" + samples + dates + xRows +
                              "***End_of_Header***\nX_Value\tA\tB\n0\t1\t2\n"},
      {"heading line ending in an empty field",
       "\nChannels\t2\n" + samples + dates + xRows + "***End_of_Header***\nX_Value\tA\tB\t\n"},
      {"file ends in the rows", "\nChannels\t2\n" + samples + "Date\t2024/03/05"},
      {"no channels", "\nChannels\t0\n" + samples + dates + xRows + headings},
      {"a bad second segment",
       TwoChannelSegment() + "\nChannels\t2\n" + samples + dates + "X0\t0\t0\t\n" + headings},
  };
  for (const Case& c : cases) {
    psmFile file;
    const dsc::WString path = Put("bad.psm", Crlf(HeaderWith(StandardSettings()) + c.segment));
    EXPECT_EQ(ThrownCode([&] { file.Open(path, true); }), 65u) << c.label;
    // One unreadable segment refuses the whole file: the last case starts with a good segment and
    // still leaves no header.
    EXPECT_EQ(file.GetHeader(), nullptr) << c.label;
  }
}

TEST_F(SegmentRead, RowsOneEntryShortRepeatTheirLastEntry) {
  // Two channels in mode Multi make four columns, but most rows here give only three entries.
  // X_Dimension has a fifth field instead, Extra, which is ignored.
  IFileHeader& header = Open(
      Crlf(HeaderWith(StandardSettings("Multi")) +
           "\nChannels\t2\nSamples\t1\t\t3\nDate\t2024/03/05\t\t2024/03/05\n"
           "Time\t10:11:12\t\t10:11:12\n"
           "Y_Unit_Label\tV\t\tA\t\nX_Dimension\tT\t\tT\t\tExtra\nX0\t1\t\t2\nDelta_X\t3\t\t4\n"
           "***End_of_Header***\nX_Value\tA\tX_Value\tB\tComment\n1\t10\t2\t20\tG\n\t\t6\t21\t\n"
           "\t\t10\t22\t\n"));
  // Samples 1, (empty repeats) 1, 3 and the missing last 3.
  IChannelGroup& group = *header.GetChannelGroup(0);
  // X0 has the entries 1, empty and 2, so A starts at 1 and B at 2. A has a single sample, so its
  // fields are empty from the second data line on while B continues to 22.
  Check(group, {{"A", "V", "", "T", 1, 1, 3, {10}}, {"B", "A", "", "T", 3, 2, 4, {20, 21, 22}}},
        "multi");
  util::conv::TimeStamp date;
  // The Date and Time rows together make one time stamp. It is read from the second channel, whose
  // entries are the ones that may be missing at the end of a row.
  group.GetChannel(1)->GetDate(date);
  EXPECT_EQ(date, Stamp(2024, 3, 5, 10, 11, 12));
}

TEST_F(SegmentRead, UnitRowsCountOnlyDirectlyAfterTimeYUnitsFirst) {
  // The X unit row follows Time and is taken. The Y unit row comes after it, out of order, and is
  // passed over, so A has the X unit "ms" but not the unit V.
  IFileHeader& header =
      Open(Crlf(HeaderWith(StandardSettings()) +
                "\nChannels\t1\nSamples\t1\nDate\t2024/03/05\nTime\t1:0:0\nX_Unit_Label\tms\n"
                "Y_Unit_Label\tV\nX_Dimension\tTime\nX0\t0\nDelta_X\t1\n***End_of_Header***\n"
                "X_Value\tA\tComment\n0\t1\t\n"));
  Check(*header.GetChannelGroup(0), {{"A", "", "ms", "Time", 1, 0, 1, {1}}}, "units");

  // Here a Note row stands between Time and the Y units. An unknown row does not stop the segment
  // from being read, but the unit row behind it no longer counts.
  psmFile later;
  const dsc::WString path =
      Put("later.psm", Crlf(HeaderWith(StandardSettings()) +
                            "\nChannels\t1\nSamples\t1\nDate\t2024/03/05\nTime\t1:0:0\nNote\tx\n"
                            "Y_Unit_Label\tV\nX_Dimension\tTime\nX0\t0\nDelta_X\t1\n"
                            "***End_of_Header***\nX_Value\tA\tComment\n0\t1\t\n"));
  ASSERT_EQ(ThrownCode([&] { later.Open(path, true); }), 0u);
  dsc::WString unit;
  later.GetHeader()->GetChannelGroup(0)->GetChannel(0)->GetUnit(unit);
  EXPECT_EQ(Narrow(unit), "");
}

TEST_F(SegmentRead, DataFieldsThatAreNoNumbersAreNotZero) {
  // Both arrays are paired by index. A number at the start counts and the rest is dropped (12abc
  // is 12, 1e2x is 100), and blanks around it are allowed. A field without a number becomes NaN,
  // because 0 could pass for a measured value.
  const char* fields[] = {"NaN", "nan", "INF", "-inf", "Infinity", "-INFINITY", "1.#INF", "-1.#INF",
                          "abc", "",    "-",   ".5",   "12abc",    "1e2x",      " 7 "};
  const double expected[] = {kNaN, kNaN, kInf, -kInf, kInf, -kInf, kInf, -kInf,
                             kNaN, kNaN, kNaN, 0.5,   12,   100,   7};
  std::string data;
  for (size_t i = 0; i < std::size(fields); ++i) {
    data += std::to_string(i) + "\t" + fields[i] + "\t" + std::to_string(i) + "\t\n";
  }
  // The sample count follows the table, so all data lines belong to one block and a new field
  // needs no change here.
  const std::string count = std::to_string(std::size(fields));
  IFileHeader& header =
      Open(Crlf(HeaderWith(StandardSettings()) + "\nChannels\t2\nSamples\t" + count + "\t" + count +
                "\nDate\t2024/03/05\nTime\t1:0:0\nX_Dimension\tTime\nX0\t0\n"
                "Delta_X\t1\n***End_of_Header***\nX_Value\tA\tB\tComment\n" +
                data));
  IChannelGroup& group = *header.GetChannelGroup(0);
  const std::vector<double> values = ReadAll(*group.GetChannel(0));
  ASSERT_EQ(values.size(), std::size(expected));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_TRUE(SameValues({expected[i]}, {values[i]})) << "field '" << fields[i] << "'";
  }
  // B holds the row number, so 14 in the last row shows that the odd fields before it, the empty
  // one included, shifted no columns.
  EXPECT_EQ(ReadAll(*group.GetChannel(1))[14], 14.0);
}

TEST_F(SegmentRead, ShownXChannelsComeFirstNamedAfterTheXDimension) {
  // With X channels shown, the single X column becomes channel 0 and moves A and B up by one. Its
  // name comes from X_Dimension, its unit from the X unit row, and its values are the X fields 0
  // and 1.
  IFileHeader& header =
      Open(Crlf(HeaderWith(StandardSettings()) +
                "\nChannels\t2\nSamples\t2\t2\nDate\t2024/03/05\nTime\t1:0:0\n"
                "X_Unit_Label\tms\tms\nX_Dimension\tLength\tLength\nX0\t0\t0\nDelta_X\t1\t1\n"
                "***End_of_Header***\nX_Value\tA\tB\tComment\n0\t1\t2\t\n1\t3\t4\t\n"),
           true);
  IChannelGroup& group = *header.GetChannelGroup(0);
  ASSERT_EQ(group.GetChannelCount(), 3u);
  EXPECT_EQ(group.GetChannel(0)->GetKind(), 1u);
  Check(group,
        {{"Length", "ms", "ms", "Length", 2, 0, 1, {0, 1}},
         {"A", "", "ms", "Length", 2, 0, 1, {1, 3}},
         {"B", "", "ms", "Length", 2, 0, 1, {2, 4}}},
        "shown X");
}

TEST_F(SegmentRead, InModeNoTheShownXColumnHoldsNoValues) {
  // The X channel still takes index 0 in mode No, so A is again found at index 1, but there are no
  // X values for it to hold.
  IFileHeader& header = Open(Crlf(HeaderWith(StandardSettings("No")) + TwoChannelSegment()), true);
  IChannelGroup& group = *header.GetChannelGroup(0);
  ASSERT_EQ(group.GetChannelCount(), 3u);
  EXPECT_EQ(group.GetChannel(0)->GetValueCount(), 0u);
  EXPECT_TRUE(SameValues({1, 3}, ReadAll(*group.GetChannel(1))));
}

TEST_F(SegmentRead, AGroupReadFromTheFileTakesNoChannelsAndKeepsItsName) {
  IFileHeader& header = Open(StandardFile());
  IChannelGroup& group = *header.GetChannelGroup(0);
  // A start value other than 0 shows that a refused CreateChannel leaves the index untouched.
  uint32_t index = 5;
  EXPECT_EQ(group.CreateChannel(index), nullptr);
  EXPECT_EQ(index, 5u);
  // Renaming is ignored without an error, and the name from the file stays.
  group.SetName(W("Other"));
  EXPECT_EQ(GroupName(group), "G");
  EXPECT_EQ(group.GetChannel(2), nullptr);
  uint32_t ignored = 0;
  EXPECT_EQ(header.CreateChannelGroup(ignored) != nullptr, true);  // multi headings: appended
}

TEST_F(SegmentRead, AFirstDataLineWithoutCommentFieldNamesTheGroupPlimsorData) {
  const std::string segment = TwoChannelSegment();
  // 8 is the length of "Comment" with its line end, so `data` is where the data lines begin. The
  // search relies on plain line ends, since Crlf is applied only afterwards.
  const size_t data = segment.find("Comment\n") + 8;
  // The new lines hold just X, A and B. Their last field is B's value, and the 2 must not be taken
  // for the group name.
  IFileHeader& header =
      Open(Crlf(HeaderWith(StandardSettings()) + segment.substr(0, data) + "0\t1\t2\n0.5\t3\t4\n"));
  EXPECT_EQ(GroupName(*header.GetChannelGroup(0)), "Plimsor_Data");
}

}  // namespace
}  // namespace hx::test
