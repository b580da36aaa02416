// The example file of the format: written byte for byte and read back.
#include <gtest/gtest.h>

#include "format/IChannelGroup.h"
#include "format/psmFile.h"
#include "tests/format/support/PsmFixture.h"

namespace hx::test {
namespace {

// Pins the format down to the byte from both sides. WriteExample builds through the interface the
// file whose text is kExample. One test compares its bytes with this text, one compares the copy
// in the repository with them, and one opens the text and checks what the readers return. Text,
// written values and expected values describe the same data, so a change to one has to be made in
// the others too.
const std::string kExample = Crlf(
    "Plimsor Measurement\t\n"
    "Writer_Version\t0.92\n"
    "Reader_Version\t1\n"
    "Separator\tTab\n"
    "Multi_Headings\tYes\n"
    "X_Columns\tOne\n"
    "Time_Pref\tRelative\n"
    "Date\t2024/03/05\n"
    "Time\t14:07:09.250\n"
    "***End_of_Header***\t\n"
    "\n"
    "Channels\t2\t\t\n"
    "Samples\t2\t2\t\n"
    "Date\t2024/03/05\t2024/03/05\t\n"
    "Time\t14:07:09.250\t14:07:09.250\t\n"
    "Y_Unit_Label\tV\tV\t\n"
    "X_Dimension\tTime\tTime\t\n"
    "X0\t0\t0\t\n"
    "Delta_X\t0.5\t0.5\t\n"
    "***End_of_Header***\n"
    "X_Value\tA\tB\tComment\n"
    "0\t1.5\t-2\tRun1\n"
    "0.5\t1.75\t-2.25\t\n");

// Used for the header and for both channels, which is why the same date and time stand three times
// in the text. The 0.25 seconds appear there as .250.
const util::conv::TimeStamp kWhen = Stamp(2024, 3, 5, 14, 7, 9, 0.25);

// Returns void because the fatal ASSERT macros need that. They end only this helper, so the
// calling test still goes on to its comparison.
void WriteExample(const dsc::WString& path) {
  psmFile file;
  file.Create(path, util::file::CharSet{u'\t'}, true, 1);
  IFileHeader* header = file.GetHeader();
  ASSERT_NE(header, nullptr);
  header->SetDateTime(kWhen);
  // Starts at 99 so that the check for 0 proves the call has set it.
  uint32_t index = 99;
  IChannelGroup* group = header->CreateChannelGroup(index);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(index, 0u);
  group->SetName(W("Run1"));
  const double values[2][2] = {{1.5, 1.75}, {-2, -2.25}};
  const char* names[2] = {"A", "B"};
  for (int c = 0; c < 2; ++c) {
    uint32_t channelIndex = 99;
    IDataChannel* channel = group->CreateChannel(channelIndex);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channelIndex, static_cast<uint32_t>(c));
    channel->SetName(W(names[c]));
    channel->SetUnit(W("V"));
    channel->SetXDimension(W("Time"));
    channel->SetX0(0.0);
    channel->SetDeltaX(0.5);
    channel->SetDate(kWhen);
    // Start index 0, two values, one row of the table per channel. The second value lands on the
    // line with X = 0 + 1 * 0.5 = 0.5.
    channel->WriteValues(0, 2, values[c]);
  }
  header->Save();
}

class WorkedExample : public PsmTest {};

TEST_F(WorkedExample, IsWrittenByteForByte) {
  const dsc::WString path = WidePath("example.psm");
  WriteExample(path);
  EXPECT_EQ(ReadBytes(Path("example.psm")), kExample);
}

TEST_F(WorkedExample, TheExampleFileOfTheRepositoryIsTheWrittenOne) {
  WriteExample(WidePath("example.psm"));
  // Compares raw bytes, so the copy must keep its CR LF line ends; a checkout that converts them
  // fails here.
  EXPECT_EQ(ReadBytes(std::filesystem::path(PSM_SOURCE_DIR) / "examples" / "worked-example.psm"),
            ReadBytes(Path("example.psm")));
}

TEST_F(WorkedExample, ReadsBackToWhatWasWritten) {
  const dsc::WString path = Put("example.psm", kExample);
  psmFile file;
  file.Open(path, true);
  IFileHeader* header = file.GetHeader();
  ASSERT_NE(header, nullptr);
  util::conv::TimeStamp when;
  header->GetDateTime(when);
  EXPECT_EQ(when, kWhen);  // the hour survives
  ASSERT_EQ(header->GetChannelGroupCount(), 1u);
  IChannelGroup* group = header->GetChannelGroup(0);
  dsc::WString name;
  group->GetName(name);
  EXPECT_EQ(Narrow(name), "Run1");
  ASSERT_EQ(group->GetChannelCount(), 2u);
  const double values[2][2] = {{1.5, 1.75}, {-2, -2.25}};
  const char* names[2] = {"A", "B"};
  for (uint32_t c = 0; c < 2; ++c) {
    const ChannelSnapshot read = Snapshot(*group->GetChannel(c));
    EXPECT_EQ(read.kind, 0u);
    EXPECT_EQ(read.dataType, 6u);
    EXPECT_EQ(read.name, names[c]);
    EXPECT_EQ(read.unit, "V");
    EXPECT_EQ(read.xDimension, "Time");
    // No channel sets an X unit, so the text has no X_Unit_Label row and the unit reads back
    // empty.
    EXPECT_EQ(read.xUnit, "");
    EXPECT_EQ(read.date, kWhen);
    EXPECT_EQ(read.x0, 0.0);
    EXPECT_EQ(read.deltaX, 0.5);
    EXPECT_EQ(read.samples, 2u);
    EXPECT_TRUE(SameValues({values[c][0], values[c][1]}, read.values));
    EXPECT_EQ(group->GetChannel(c)->GetIndex(), c);
  }
  EXPECT_EQ(group->GetIndex(), 0u);
}

}  // namespace
}  // namespace hx::test
