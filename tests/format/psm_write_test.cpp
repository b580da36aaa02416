// Writing files: the rows a segment writes, the lines it adds, what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "format/IChannelGroup.h"
#include "format/psmFile.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace hx::test {
namespace {

// Checks the saving side of the format: tests fill a psmFile through its header, groups and
// channels, call Save, and compare exact bytes and lines or the values read back. The Write
// fixture builds small files from ChannelPlan entries and cuts the saved text into lines. A
// psmFile holds on to its file, so tests end its scope or point it at another path before a second
// one opens the same file. Much of the code turns on what Save fixes: written bytes stay, and
// later saves only append. NaN stands for a missing value, which is an empty field in the file.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Describes one channel for AddChannel. The defaults let a test name only what it is about: {"A",
// {1, 2}} leaves both units empty and the samples to follow from the two values.
struct ChannelPlan {
  ChannelPlan(std::string n, std::vector<double> v, uint32_t s = 0, std::string u = "",
              std::string x = "")
      : name(std::move(n)),
        values(std::move(v)),
        samples(s),
        unit(std::move(u)),
        xUnit(std::move(x)) {}

  std::string name;
  std::vector<double> values;
  uint32_t samples;  // 0: as the values set them
  std::string unit;
  std::string xUnit;
};

class Write : public PsmTest {
 protected:
  // A new file with one group of the channels, saved.
  void WriteFile(const std::string& fileName, bool multiHeadings, uint32_t mode,
                 const std::vector<ChannelPlan>& channels, const std::string& groupName = "G",
                 char16_t separator = u'\t') {
    // Local, so it is gone when the helper returns and the caller can read or reopen the file.
    psmFile file;
    file.Create(WidePath(fileName), util::file::CharSet{separator}, multiHeadings, mode);
    file.GetHeader()->SetDateTime(Stamp(2024, 3, 5, 1, 2, 3));
    uint32_t index = 0;
    IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
    group->SetName(W(groupName));
    for (const ChannelPlan& plan : channels) AddChannel(*group, plan);
    file.GetHeader()->Save();
  }
  // Samples go in before the values, and a count set this way stays: three values with samples 1
  // make three blocks of one sample. Without it, writing two values gives a count of 2. Empty
  // values skip WriteValues altogether. The returned pointer is for further settings; the tests
  // never delete it.
  static IDataChannel* AddChannel(IChannelGroup& group, const ChannelPlan& plan) {
    uint32_t index = 0;
    IDataChannel* channel = group.CreateChannel(index);
    channel->SetName(W(plan.name));
    channel->SetUnit(W(plan.unit));
    channel->SetXUnit(W(plan.xUnit));
    channel->SetDate(Stamp(2024, 3, 5, 1, 2, 3));
    if (plan.samples != 0) channel->SetSamples(plan.samples);
    if (!plan.values.empty()) {
      channel->WriteValues(0, static_cast<uint32_t>(plan.values.size()), plan.values.data());
    }
    return channel;
  }
  // The lines of the file after its global header.
  std::vector<std::string> SegmentLines(const std::string& fileName) {
    // The tab before the line end tells the end of the global header from the end of a segment
    // header, which has none. This works for tab files only; with another separator the marker is
    // not found and the list is empty.
    const std::string text = ReadBytes(Path(fileName));
    std::vector<std::string> lines;
    size_t start = text.find("***End_of_Header***\t\r\n");
    if (start == std::string::npos) return lines;
    // Length of the marker: 19 characters, the tab, CR and LF.
    start += 22;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      // Without a final line end, end is npos and the huge count is cut by substr to the rest of
      // the text. A text that does end in CR LF adds no empty last line, since start then equals
      // the size.
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    return lines;
  }
  // Takes everything after the first X_Value heading, so it suits files with a single segment; the
  // header lines of a second one would be returned as data. No heading gives an empty list.
  std::vector<std::string> DataLines(const std::string& fileName) {
    std::vector<std::string> lines = SegmentLines(fileName);
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("X_Value", 0) == 0;
    });
    if (heading == lines.end()) return {};
    return std::vector<std::string>(heading + 1, lines.end());
  }
  // The caller owns the psmFile because the returned group is reached through it and must not be
  // used after it. Only group 0 is returned.
  IChannelGroup& Reopen(psmFile& file, const std::string& fileName, bool readOnly = true) {
    const uint32_t code = ThrownCode([&] { file.Open(WidePath(fileName), readOnly); });
    EXPECT_EQ(code, 0u);
    // ASSERT macros cannot be used in a function that returns a value, so an exception stops the
    // test before it touches a group that was not read.
    if (code != 0) throw std::runtime_error("not reopened");
    return *file.GetHeader()->GetChannelGroup(0);
  }
};

TEST_F(Write, UnitRowsOnlyWhenAChannelHasAUnit) {
  WriteFile("plain.psm", true, 1, {{"A", {1}}, {"B", {2}}});
  const std::vector<std::string> plain = SegmentLines("plain.psm");
  // Index 0 is the blank line before the segment, 1 to 4 are Channels, Samples, Date and Time, so
  // 5 is where unit rows would start. The dimension was never set here: Time is the default.
  EXPECT_EQ(plain[5], "X_Dimension\tTime\tTime\t");
  for (const std::string& line : plain) {
    EXPECT_NE(line.rfind("Y_Unit_Label", 0), 0u) << line;
    EXPECT_NE(line.rfind("X_Unit_Label", 0), 0u) << line;
  }
  WriteFile("units.psm", true, 1, {{"A", {1}, 0, "V", ""}, {"B", {2}, 0, "", "ms"}});
  const std::vector<std::string> units = SegmentLines("units.psm");
  // One channel with a unit is enough for the row. B's missing Y unit stays an empty field, while
  // A's missing X unit in the next row is filled in.
  EXPECT_EQ(units[5], "Y_Unit_Label\tV\t\t");
  EXPECT_EQ(units[6], "X_Unit_Label\ts\tms\t");

  psmFile file;
  IChannelGroup& group = Reopen(file, "units.psm");
  dsc::WString text;
  group.GetChannel(1)->GetUnit(text);
  EXPECT_EQ(Narrow(text), "");
  group.GetChannel(0)->GetXUnit(text);
  EXPECT_EQ(Narrow(text), "s");  // an empty X unit is written as "s"
}

TEST_F(Write, NaNValuesAreEmptyFieldsAndReadBackAsNaN) {
  WriteFile("nan.psm", true, 1, {{"A", {1, kNaN, 3}}, {"B", {kNaN, 5, kNaN}}}, "");
  // The empty group name leaves out the comment field, so a line has just X, A and B: "0\t1\t" is
  // X 0, A 1 and nothing for B.
  EXPECT_EQ(DataLines("nan.psm"), (std::vector<std::string>{"0\t1\t", "1\t\t5", "2\t3\t"}));
  psmFile file;
  IChannelGroup& group = Reopen(file, "nan.psm");
  EXPECT_TRUE(SameValues({1, kNaN, 3}, ReadAll(*group.GetChannel(0))));
  EXPECT_TRUE(SameValues({kNaN, 5, kNaN}, ReadAll(*group.GetChannel(1))));
}

TEST_F(Write, ASegmentWithoutValuesWritesNothing) {
  psmFile file;
  file.Create(WidePath("empty.psm"), util::file::CharSet{u'\t'}, true, 1);
  uint32_t index = 0;
  IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
  // Empty values mean WriteValues is never called, so the group has a channel but no line to
  // write.
  AddChannel(*group, {"A", {}});
  file.GetHeader()->Save();
  const std::string afterFirst = ReadBytes(Path("empty.psm"));
  EXPECT_EQ(afterFirst.find("Channels"), std::string::npos);
  EXPECT_NE(afterFirst.find("***End_of_Header***\t\r\n"), std::string::npos);
  // Still new: it takes channels and values, and a later Save writes it.
  ASSERT_NE(group->CreateChannel(index), nullptr);
  const double value = 4;
  // Channel 1 is the one just created. Channel 0 still has no values, yet it is counted in the
  // Channels row once the segment is written.
  group->GetChannel(1)->WriteValues(0, 1, &value);
  file.GetHeader()->Save();
  const std::string afterSecond = ReadBytes(Path("empty.psm"));
  // The header went out with the first Save and must not be written again; the segment follows it.
  EXPECT_EQ(afterSecond.substr(0, afterFirst.size()), afterFirst);
  EXPECT_NE(afterSecond.find("Channels\t2"), std::string::npos);
}

// Lines come in blocks as long as the largest sample count. Five values at five samples fill
// exactly one block, so no padding line may follow.
TEST_F(Write, FiveSamplesOfFiveValuesWithoutMultiHeadingsAreFiveLines) {
  const std::vector<double> values = {1, 2, 3, 4, 5};
  WriteFile("five.psm", false, 1, {{"A", values}, {"B", values}});
  EXPECT_EQ(DataLines("five.psm").size(), 5u);
}

TEST_F(Write, WithoutMultiHeadingsEveryValueFindsItsLine) {
  // B with one sample per block needs three blocks of two lines.
  WriteFile("blocks.psm", false, 1, {{"A", {1, 2}}, {"B", {7, 8, 9}, 1}}, "G");
  EXPECT_EQ(DataLines("blocks.psm"),
            (std::vector<std::string>{"0\t1\t7\tG", "1\t2\t\t", "2\t\t8\tG", "3\t\t\t", "4\t\t9\tG",
                                      "5\t\t\t"}));
  psmFile file;
  IChannelGroup& group = Reopen(file, "blocks.psm");
  EXPECT_TRUE(SameValues({7, 8, 9}, ReadAll(*group.GetChannel(1))));
  // Reading takes as many fields per block as the channel has samples. A has two in each of three
  // blocks, so the four empty ones come back as NaN; B has one per block and gets no padding.
  EXPECT_TRUE(SameValues({1, 2, kNaN, kNaN, kNaN, kNaN}, ReadAll(*group.GetChannel(0))));
}

TEST_F(Write, ASecondSaveAppendsOnlyTheNewLines) {
  psmFile file;
  file.Create(WidePath("grow.psm"), util::file::CharSet{u'\t'}, false, 1);
  uint32_t index = 0;
  IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
  group->SetName(W("G"));
  IDataChannel* channel = AddChannel(*group, {"A", {1, 2}});
  file.GetHeader()->Save();
  const std::string first = ReadBytes(Path("grow.psm"));
  // Written: the group is fixed.
  EXPECT_EQ(group->CreateChannel(index), nullptr);
  // Has no effect and reports nothing: the name is part of lines already in the file.
  group->SetName(W("Other"));
  dsc::WString name;
  group->GetName(name);
  EXPECT_EQ(Narrow(name), "G");

  const double more[] = {3, 4, 5};
  // Index 2 continues after the two saved values. The new ones are only in memory until the next
  // Save.
  channel->WriteValues(2, 3, more);
  EXPECT_EQ(channel->GetValueCount(), 5u);
  file.GetHeader()->Save();
  const std::string second = ReadBytes(Path("grow.psm"));
  EXPECT_EQ(second.substr(0, first.size()), first);
  // Samples stays 2 from the first write, so values 2 to 4 need two more blocks. The group name
  // opens each of them, at X 2 and X 4, and the last block is padded to its full length with an
  // empty field at X 5.
  EXPECT_EQ(second.substr(first.size()), "2\t3\tG\r\n3\t4\t\r\n4\t5\tG\r\n5\t\t\r\n");
  // After the save the padding counts as a value: six are read although five were written.
  EXPECT_TRUE(SameValues({1, 2, 3, 4, 5, kNaN}, ReadAll(*channel)));
  file.GetHeader()->Save();  // nothing new
  EXPECT_EQ(ReadBytes(Path("grow.psm")), second);

  ThrownCode([&] { file.Open(WidePath("none.psm"), true); });  // lets go of grow.psm
}

TEST_F(Write, ASecondSaveReadsBack) {
  {
    // The scope ends before the file is opened again, so the values below come from the disk and
    // not from the channel that wrote them.
    psmFile file;
    file.Create(WidePath("grow.psm"), util::file::CharSet{u'\t'}, false, 1);
    uint32_t index = 0;
    IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
    IDataChannel* channel = AddChannel(*group, {"A", {1, 2}});
    file.GetHeader()->Save();
    const double more[] = {3, 4, 5};
    channel->WriteValues(2, 3, more);
    file.GetHeader()->Save();
  }
  psmFile again;
  EXPECT_TRUE(SameValues({1, 2, 3, 4, 5, kNaN}, ReadAll(*Reopen(again, "grow.psm").GetChannel(0))));
}

TEST_F(Write, AHeaderFromTheFileStaysAsItIsAndNewSegmentsAreAppended) {
  // A header longer than the one the model would write.
  const std::string original =
      Crlf(HeaderWith("Comment_Line\tthis header is not the one the model writes\n" +
                      StandardSettings()) +
           TwoChannelSegment("Old"));
  WriteBytes(Path("old.psm"), original);
  {
    psmFile file;
    ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("old.psm"), false); }), 0u);
    uint32_t index = 0;
    IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
    // The segment read from the file is group 0, so the new one gets the next index.
    EXPECT_EQ(index, 1u);
    group->SetName(W("New"));
    AddChannel(*group, {"C", {9, 8}});
    file.GetHeader()->Save();
  }
  const std::string saved = ReadBytes(Path("old.psm"));
  ASSERT_GT(saved.size(), original.size());
  // A rewritten header would be shorter and would shift the old segment, so the old bytes have to
  // remain as a prefix.
  EXPECT_EQ(saved.substr(0, original.size()), original);
  // The 14 characters are the blank line's CR LF, the row "Channels\t1\t" and its CR. They show
  // that the new segment starts right after the old bytes.
  EXPECT_EQ(saved.substr(original.size(), 14), "\r\nChannels\t1\t\r");

  psmFile file;
  ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("old.psm"), true); }), 0u);
  ASSERT_EQ(file.GetHeader()->GetChannelGroupCount(), 2u);
  IChannelGroup& added = *file.GetHeader()->GetChannelGroup(1);
  dsc::WString name;
  added.GetName(name);
  EXPECT_EQ(Narrow(name), "New");
  EXPECT_TRUE(SameValues({9, 8}, ReadAll(*added.GetChannel(0))));
  EXPECT_TRUE(SameValues({1, 3}, ReadAll(*file.GetHeader()->GetChannelGroup(0)->GetChannel(0))));
}

TEST_F(Write, ASegmentAppendedToAModeMultiFileKeepsItsUnits) {
  WriteFile("multi.psm", true, 2 /* Multi */,
            {{"A", {1, 2}, 0, "V", "s"}, {"B", {3, 4}, 0, "A", "ms"}}, "First");
  {
    psmFile file;
    // Nothing below sets the mode. The append has to take it from the opened header and give each
    // new channel an X column of its own, or the unit fields would shift.
    ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("multi.psm"), false); }), 0u);
    uint32_t index = 0;
    IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
    group->SetName(W("Second"));
    AddChannel(*group, {"C", {5, 6}, 0, "N", "min"});
    // D sits between two channels with X units. Its empty one must still fill a field, so that E's
    // "h" does not slide into D's place.
    AddChannel(*group, {"D", {7, 8}, 0, "bar", ""});
    AddChannel(*group, {"E", {9, 10}, 0, "K", "h"});
    file.GetHeader()->Save();
  }
  struct Units {
    uint32_t group, channel;
    const char* unit;
    const char* xUnit;
  };
  // An empty X unit is written as "s" once another channel has one.
  const Units expected[] = {{0, 0, "V", "s"},
                            {0, 1, "A", "ms"},
                            {1, 0, "N", "min"},
                            {1, 1, "bar", "s"},
                            {1, 2, "K", "h"}};
  psmFile file;
  ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("multi.psm"), true); }), 0u);
  ASSERT_EQ(file.GetHeader()->GetChannelGroupCount(), 2u);
  for (const Units& e : expected) {
    IDataChannel& channel = *file.GetHeader()->GetChannelGroup(e.group)->GetChannel(e.channel);
    dsc::WString unit, xUnit;
    channel.GetUnit(unit);
    channel.GetXUnit(xUnit);
    // The indices are printed because the loop would otherwise not tell which channel failed.
    EXPECT_EQ(Narrow(unit), e.unit) << e.group << "/" << e.channel;
    EXPECT_EQ(Narrow(xUnit), e.xUnit) << e.group << "/" << e.channel;
  }
}

TEST_F(Write, LinesForASegmentThatOthersFollowAreRefusedWith64) {
  const std::string rows =
      "\nChannels\t1\t\nSamples\t3\t\nDate\t2024/03/05\t\nTime\t1:0:0\t\n"
      "X_Dimension\tTime\t\nX0\t0\t\nDelta_X\t1\t\n***End_of_Header***\nX_Value\tA\tComment\n";
  // The first segment holds two of its three lines.
  const std::string original =
      Crlf(HeaderWith(StandardSettings()) + rows + "0\t1\t\n1\t2\t\n" + rows + "0\t5\t\n1\t6\t\n");
  WriteBytes(Path("two.psm"), original);
  psmFile file;
  ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("two.psm"), false); }), 0u);
  const double value = 3;
  // Value 2 belongs on the third line of the first segment, which would have to be put in front of
  // the second segment. Writing it in memory is accepted; the refusal comes from Save.
  file.GetHeader()->GetChannelGroup(0)->GetChannel(0)->WriteValues(2, 1, &value);
  EXPECT_EQ(ThrownCode([&] { file.GetHeader()->Save(); }), 64u);
  // The refusal must come before anything is written, so the file is still the original.
  EXPECT_EQ(ReadBytes(Path("two.psm")), original);
  // The value is not thrown away either: two read from the file and one added make three.
  EXPECT_EQ(file.GetHeader()->GetChannelGroup(0)->GetChannel(0)->GetValueCount(), 3u);
  ThrownCode([&] { file.Open(WidePath("none.psm"), true); });  // lets go of two.psm

  // The last one may grow.
  psmFile last;
  ASSERT_EQ(ThrownCode([&] { last.Open(WidePath("two.psm"), false); }), 0u);
  IDataChannel& channel = *last.GetHeader()->GetChannelGroup(1)->GetChannel(0);
  channel.WriteValues(2, 1, &value);
  last.GetHeader()->Save();
  // X is 0 + 2 * 1 = 2. The old lines are untouched, and the new one ends after its value, without
  // a comment field.
  EXPECT_EQ(ReadBytes(Path("two.psm")), original + "2\t3\r\n");
  EXPECT_TRUE(SameValues({5, 6, 3}, ReadAll(channel)));
}

TEST_F(Write, LinesAppendedToAFileWithoutFinalLineEndStartOnANewLine) {
  const std::string original = Crlf(HeaderWith(StandardSettings("One", "No")) +
                                    TwoChannelSegment().substr(0, TwoChannelSegment().size() - 1));
  // The text loses its last line feed before the conversion, so the file ends in the middle of its
  // last line.
  WriteBytes(Path("open.psm"), original);
  psmFile file;
  ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("open.psm"), false); }), 0u);
  IChannelGroup& group = *file.GetHeader()->GetChannelGroup(0);
  const double values[] = {5, 7};
  // Index 2 starts a new block after the two stored lines, hence the group name on the first added
  // line.
  group.GetChannel(0)->WriteValues(2, 2, values);
  file.GetHeader()->Save();
  // The leading CR LF closes the open line; without it the first new X would be glued to the last
  // old field. Delta_X is 0.5, so values 2 and 3 stand at X 1 and 1.5.
  EXPECT_EQ(ReadBytes(Path("open.psm")), original + "\r\n1\t5\t\tG\r\n1.5\t7\t\t\r\n");
  EXPECT_TRUE(SameValues({1, 3, 5, 7}, ReadAll(*group.GetChannel(0))));
  // The other channel got no values, but the added lines have an empty field for it, read as NaN.
  EXPECT_TRUE(SameValues({2, 4, kNaN, kNaN}, ReadAll(*group.GetChannel(1))));
}

TEST_F(Write, SavingToAFileOpenedReadOnlyGivesCode62) {
  WriteBytes(Path("ro.psm"), Crlf(HeaderWith(StandardSettings("One", "No")) + TwoChannelSegment()));
  psmFile file;
  ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("ro.psm"), true); }), 0u);
  const double value = 1;
  // A file opened for reading still accepts values in memory; only Save throws.
  file.GetHeader()->GetChannelGroup(0)->GetChannel(0)->WriteValues(2, 1, &value);
  EXPECT_EQ(ThrownCode([&] { file.GetHeader()->Save(); }), 62u);
}

TEST_F(Write, SeparatorsAndLineEndsInTextsBecomeSpaces) {
  // Only the separator of the file itself is replaced, so the same texts read back differently:
  // "Ann,\tLee" keeps its comma in a tab file and its tab in a comma file.
  for (char16_t separator : {u'\t', u','}) {
    psmFile file;
    file.Create(WidePath("texts.psm"), util::file::CharSet{separator}, true, 1);
    IFileHeader& header = *file.GetHeader();
    header.SetValue(W("Operator"), W("Ann,\tLee"));
    header.SetValue(W("Project"), W("line\r\nbreak"));
    uint32_t index = 0;
    IChannelGroup* group = header.CreateChannelGroup(index);
    group->SetName(W("run,\t1"));
    IDataChannel* channel = AddChannel(*group, {"a,\tb", {1, 2}, 0, "m,\rs", "x\ny"});
    channel->SetXDimension(W("len,\tgth"));
    // A separator left in one of the first channel's texts would shift the fields after it, which
    // the second channel makes visible.
    AddChannel(*group, {"second", {3, 4}, 0, "V", "s"});
    header.Save();
    ThrownCode([&] { file.Open(WidePath("none.psm"), true); });  // lets go of texts.psm

    psmFile back;
    IChannelGroup& read = Reopen(back, "texts.psm");
    // Turns a getter that fills a WString into an expression that can stand in the comparisons.
    auto text = [](auto get) {
      dsc::WString value;
      get(value);
      return Narrow(value);
    };
    EXPECT_EQ(text([&](dsc::WString& v) { back.GetHeader()->GetValue(W("Operator"), v); }),
              separator == u',' ? "Ann \tLee" : "Ann, Lee");
    EXPECT_EQ(text([&](dsc::WString& v) { back.GetHeader()->GetValue(W("Project"), v); }),
              "line  break");
    EXPECT_EQ(text([&](dsc::WString& v) { read.GetName(v); }),
              separator == u',' ? "run \t1" : "run, 1");
    ASSERT_EQ(read.GetChannelCount(), 2u);
    IDataChannel& first = *read.GetChannel(0);
    EXPECT_EQ(text([&](dsc::WString& v) { first.GetName(v); }),
              separator == u',' ? "a \tb" : "a, b");
    EXPECT_EQ(text([&](dsc::WString& v) { first.GetUnit(v); }),
              separator == u',' ? "m  s" : "m, s");
    EXPECT_EQ(text([&](dsc::WString& v) { first.GetXUnit(v); }), "x y");
    EXPECT_EQ(text([&](dsc::WString& v) { first.GetXDimension(v); }),
              separator == u',' ? "len \tgth" : "len, gth");
    EXPECT_TRUE(SameValues({1, 2}, ReadAll(first)));
    EXPECT_TRUE(SameValues({3, 4}, ReadAll(*read.GetChannel(1))));
  }
}

// Mode 0 leaves the X field empty, mode 1 writes one X column with the start and step of the first
// channel, so B's X0 of 20 is not seen, and mode 2 writes one per channel. B has a single value,
// so in mode 2 its X and value are both empty on the second line.
TEST_F(Write, TheModesWriteTheirXColumns) {
  struct Case {
    uint32_t mode;
    std::vector<std::string> rows;  // Channels, Samples, X0 rows
    std::vector<std::string> data;
  } const cases[] = {
      {0,
       {"Channels\t2\t\t", "Samples\t2\t1\t", "X_Value\tA\tB\tComment"},
       {"\t1\t3\tG", "\t2\t\t"}},
      {1,
       {"Channels\t2\t\t", "Samples\t2\t1\t", "X_Value\tA\tB\tComment"},
       {"10\t1\t3\tG", "10.5\t2\t\t"}},
      {2,
       {"Channels\t2\t\t\t", "Samples\t2\t\t1\t", "X_Value\tA\tX_Value\tB\tComment"},
       {"10\t1\t20\t3\tG", "10.5\t2\t\t\t"}},
  };
  for (const Case& c : cases) {
    psmFile file;
    file.Create(WidePath("mode.psm"), util::file::CharSet{u'\t'}, true, c.mode);
    uint32_t index = 0;
    IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
    group->SetName(W("G"));
    IDataChannel* a = AddChannel(*group, {"A", {1, 2}});
    a->SetX0(10);
    a->SetDeltaX(0.5);
    IDataChannel* b = AddChannel(*group, {"B", {3}});
    // Differs from A's 10 to show whose X values a column carries.
    b->SetX0(20);
    file.GetHeader()->Save();
    const std::vector<std::string> lines = SegmentLines("mode.psm");
    // Index 0 is the blank line before the segment, so 1 and 2 are the Channels and Samples rows.
    EXPECT_EQ(lines[1], c.rows[0]) << c.mode;
    EXPECT_EQ(lines[2], c.rows[1]) << c.mode;
    EXPECT_EQ(DataLines("mode.psm"), c.data) << c.mode;
    // The third entry is the heading line, looked up as a whole line rather than by its index.
    const auto heading = std::find(lines.begin(), lines.end(), c.rows[2]);
    EXPECT_NE(heading, lines.end()) << c.mode;
  }
}

TEST_F(Write, TheHeaderWritesOnlyItsOwnKeys) {
  psmFile file;
  file.Create(WidePath("keys.psm"), util::file::CharSet{u','}, false, 0);
  IFileHeader& header = *file.GetHeader();
  header.SetDateTime(Stamp(2024, 12, 31, 23, 59, 59, 0.5));
  // An unknown key is accepted but does not reach the file.
  header.SetValue(W("Custom"), W("kept in memory only"));
  header.SetValue(W("Description"), W("d"));
  // The version written is the writer's own: the file says 0.92 whatever is set here.
  header.SetValue(W("Writer_Version"), W("9"));
  header.Save();
  // No group was created, so the file is the header alone. Separator, headings and X_Columns come
  // from the arguments of Create, and the half second is written as .500.
  EXPECT_EQ(ReadBytes(Path("keys.psm")),
            Crlf("Plimsor Measurement,\nWriter_Version,0.92\nReader_Version,1\n"
                 "Separator,Comma\nMulti_Headings,No\nX_Columns,No\nTime_Pref,Relative\n"
                 "Description,d\nDate,2024/12/31\nTime,23:59:59.500\n"
                 "***End_of_Header***,\n"));
  // Written: the header's values are fixed now.
  header.SetValue(W("Operator"), W("late"));
  dsc::WString value;
  header.GetValue(W("Operator"), value);
  EXPECT_TRUE(value.empty());
}

TEST_F(Write, ChannelsWithValuesButNoSamplesWriteNothing) {
  psmFile file;
  file.Create(WidePath("zero.psm"), util::file::CharSet{u'\t'}, false, 1);
  uint32_t index = 0;
  IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
  IDataChannel* channel = AddChannel(*group, {"A", {1, 2}});
  // Called directly because a 0 in the plan means leaving the count alone. With no samples per
  // block there is no line for the two values, so the whole segment is left out while they stay in
  // memory.
  channel->SetSamples(0);
  file.GetHeader()->Save();
  EXPECT_EQ(ReadBytes(Path("zero.psm")).find("Channels"), std::string::npos);
  EXPECT_EQ(channel->GetValueCount(), 2u);
}

// X columns are computed as X0 + i * Delta_X; they are written in fifteen
// digits, without the binary noise of the product, while values keep every
// digit they need.
TEST_F(Write, ComputedXValuesAreShortAndValuesExact) {
  for (const uint32_t mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    const std::string name = "x" + std::to_string(mode) + ".psm";
    {
      psmFile file;
      file.Create(WidePath(name), util::file::CharSet{u'\t'}, true, mode);
      uint32_t index = 0;
      IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
      IDataChannel* channel = group->CreateChannel(index);
      channel->SetName(W("A"));
      channel->SetDeltaX(0.001);
      std::vector<double> values(12, 1.0);
      values[9] = 0.1 + 0.2;
      channel->WriteValues(0, static_cast<uint32_t>(values.size()), values.data());
      file.GetHeader()->Save();
    }
    const std::vector<std::string> lines = DataLines(name);
    ASSERT_GE(lines.size(), 10u);
    // A prefix check at position 0, so only the X field and the value are compared.
    EXPECT_EQ(lines[9].rfind("0.009\t0.30000000000000004", 0), 0u) << lines[9];
  }
}

}  // namespace
}  // namespace hx::test
