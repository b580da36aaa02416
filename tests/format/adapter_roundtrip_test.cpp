// Files through the adapters alone, the way the framework uses them: the
// repository's example read in full, and new files written with a channel of
// every storable type, saved, opened again and compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "format/CreateRootData.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "host/HostServices.h"
#include "plugin/AttributeValue.h"
#include "plugin/HostServices.h"
#include "plugin/TimeStamp128.h"
#include "tests/format/support/AdapterFixture.h"
#include "tests/format/support/PsmFixture.h"

namespace rsx_1_0 {
namespace {

namespace fs = std::filesystem;
using DataCache::AttributeValue;
using DataCache::TimeStamp128;
using hx::dsc::WString;
using hx::test::Narrow;
using hx::test::SameValues;
using hx::test::W;

// Writes groups described in tables through the adapters, saves them, and compares what comes back
// from the writing root and from a second one opened on the file. Each table row holds the typed
// input next to the doubles expected from it, because channels of all types are read back as
// double. Write feeds the rows in, View collects what a channel reports into one record, and
// ExpectSame compares two such records. The test of the bundled example skips the writing and
// compares View with literal values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A reference host stores the value arrays; every one must be back at the end.
class AdapterRoundTrip : public test::AdapterTest {
 protected:
};

TimeStamp128 Date(int year, int month, int day, int hour, int minute, int second, double fraction) {
  TimeStamp128 date;
  date.FromFields(year, month, day, hour, minute, second, fraction);
  return date;
}

// The element type has to be named at the call, since it can't be deduced from a braced list. It
// must also fit the type code, such as int16_t for DT_SHORT: the data goes in as a bare pointer
// and nothing here checks the pair.
template <class Element>
AttributeValue Array(uint32_t type, const std::vector<Element>& elements) {
  AttributeValue value;
  value.SetArray(type, elements.data(), static_cast<int32_t>(elements.size()));
  return value;
}

AttributeValue Text(const std::string& text) {
  AttributeValue value;
  value.SetString(W(text));
  return value;
}

// Everything the adapters tell of a channel.
struct ChannelView {
  // The tests fill this record by position, so the order of the members must stay in step with
  // their braced lists.
  std::string name, unit, xName, xUnit;
  TimeStamp128 start;
  double x0 = 0, deltaX = 0;
  int32_t samples = 0;
  uint32_t dataType = 0;
  std::vector<double> values;
};

// Plain equality is enough for the times and axis numbers, which are chosen to be exact. The
// samples go through SameValues because NaN never equals itself, and a text channel is expected to
// read back as NaN.
void ExpectSame(const ChannelView& expected, const ChannelView& actual) {
  EXPECT_EQ(expected.name, actual.name);
  EXPECT_EQ(expected.unit, actual.unit);
  EXPECT_EQ(expected.xName, actual.xName);
  EXPECT_EQ(expected.xUnit, actual.xUnit);
  EXPECT_EQ(expected.start, actual.start);
  EXPECT_EQ(expected.x0, actual.x0);
  EXPECT_EQ(expected.deltaX, actual.deltaX);
  EXPECT_EQ(expected.samples, actual.samples);
  EXPECT_EQ(expected.dataType, actual.dataType);
  EXPECT_TRUE(SameValues(expected.values, actual.values));
}

ChannelView View(IChannelData& channel) {
  ChannelView view;
  WString text;
  view.name = Narrow(channel.GetName(text));
  AttributeValue value;
  channel.GetAttribute(W("unit_string"), value);
  view.unit = Narrow(value.GetString());
  EXPECT_EQ(channel.GetInstanceAttributeCount(), 6u);
  // The order is part of what is checked: the lines below fetch the attributes by index and rely
  // on index 2 being the start time, index 5 the sample count, and so on.
  const char* names[] = {"wf_xname",        "wf_xunit_string", "wf_start_time",
                         "wf_start_offset", "wf_increment",    "wf_samples"};
  for (uint32_t i = 0; i < 6; ++i) {
    AttributeValue attribute;
    EXPECT_TRUE(channel.GetInstanceAttribute(i, text, attribute));
    EXPECT_EQ(Narrow(text), names[i]);
  }
  // Returns a fresh value for each index, so one attribute can't show through in the next. The
  // outcome of the call is not looked at again, as the loop above has already checked all six.
  auto instance = [&](uint32_t i) {
    AttributeValue attribute;
    channel.GetInstanceAttribute(i, text, attribute);
    return attribute;
  };
  view.xName = Narrow(instance(0).GetString());
  view.xUnit = Narrow(instance(1).GetString());
  view.start = instance(2).GetDate();
  const AttributeValue x0 = instance(3), deltaX = instance(4), samples = instance(5);
  EXPECT_EQ(x0.GetType(), static_cast<uint32_t>(DataCache::DT_DOUBLE));
  EXPECT_EQ(deltaX.GetType(), static_cast<uint32_t>(DataCache::DT_DOUBLE));
  EXPECT_EQ(samples.GetType(), static_cast<uint32_t>(DataCache::DT_LONG));
  view.x0 = x0.AsDouble();
  view.deltaX = deltaX.AsDouble();
  // Kept apart from the number of values read below, so that a sample count that disagrees with
  // the data shows up in the comparison.
  view.samples = samples.AsLong();
  view.dataType = channel.GetDataType();
  EXPECT_FALSE(channel.IsImplicitLinear());
  AttributeValue values;
  // Asks for the whole channel in one call, from the first value on.
  channel.GetValues(0, channel.GetValueCount(), values);
  // With nothing read there are no elements to look at, so the type check is skipped and the list
  // stays empty.
  if (values.GetCount() > 0) {
    EXPECT_EQ(values.GetType(), static_cast<uint32_t>(DataCache::DT_DOUBLE));
    const double* data = values.Elements<double>();
    view.values.assign(data, data + values.GetCount());
  }
  return view;
}

std::string RootText(IRootData& root, const char* attribute) {
  AttributeValue value;
  root.GetAttribute(W(attribute), value);
  return Narrow(value.GetString());
}

TimeStamp128 RootDate(IRootData& root, const char* attribute) {
  AttributeValue value;
  root.GetAttribute(W(attribute), value);
  return value.GetDate();
}

TEST_F(AdapterRoundTrip, TheBundledExampleReadInFull) {
  const fs::path example = fs::path(PSM_SOURCE_DIR) / "examples" / "worked-example.psm";
  RootDataPtr root = Opened(W("<filename readonly=\"yes\">" + example.string() + "</filename>"));
  WString text;
  EXPECT_EQ(Narrow(root->GetName(text)), "worked-example.psm");
  EXPECT_EQ(RootText(*root, "name"), "worked-example.psm");
  EXPECT_EQ(RootText(*root, "description"), "");
  EXPECT_EQ(RootText(*root, "author"), "");
  // The header's time serves three times: as the root's datetime, as its wf_create_time and as the
  // start of both channels.
  const TimeStamp128 when = Date(2024, 3, 5, 14, 7, 9, 0.25);
  EXPECT_EQ(RootDate(*root, "datetime"), when);
  AttributeValue created;
  EXPECT_TRUE(root->GetInstanceAttribute(0, text, created));
  EXPECT_EQ(Narrow(text), "wf_create_time");
  EXPECT_EQ(created.GetDate(), when);

  // These counts must hold before the group and its channels are dereferenced, so a mismatch ends
  // the test.
  ASSERT_EQ(root->GetGroupCount(), 1u);
  IGroupData& group = *root->GetGroup(0);
  EXPECT_EQ(Narrow(group.GetName(text)), "Run1");
  ASSERT_EQ(group.GetChannelCount(), 2u);
  // With offset 0 and increment 0.5, the two samples of A lie at 0 and 0.5 on the time axis and
  // have the values 1.5 and 1.75.
  const ChannelView expected[] = {
      {"A", "V", "Time", "", when, 0, 0.5, 2, DataCache::DT_DOUBLE, {1.5, 1.75}},
      {"B", "V", "Time", "", when, 0, 0.5, 2, DataCache::DT_DOUBLE, {-2, -2.25}},
  };
  for (uint32_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(expected[c].name);
    ExpectSame(expected[c], View(*group.GetChannel(c)));
  }
}

// One channel as the host writes it, and what reading the file gives back.
struct ChannelSpec {
  const char* name;
  uint32_t type;
  AttributeValue values;
  // What a reader gets for the values above, as doubles. Numbers keep their value; texts become
  // NaN, even one that looks like a number, such as "1".
  std::vector<double> stored;
  const char* unit;
  const char* xUnit;  // empty: not written
  TimeStamp128 start;
  double x0, deltaX;
};

struct GroupSpec {
  const char* name;
  std::vector<ChannelSpec> channels;
};

std::vector<GroupSpec> TwoGroups() {
  // One moment lies in the last second of a month and the other on a leap day. Their fractions are
  // exact in binary, so they can be compared for equality after the round trip.
  const TimeStamp128 t1 = Date(2023, 11, 30, 23, 59, 59, 0.125);
  const TimeStamp128 t2 = Date(2000, 2, 29, 12, 0, 0, 0.5);
  std::vector<GroupSpec> groups(2);
  groups[0].name = "Engine";
  // The integer channels hold the lowest and highest values of their types: 255 shows that bytes
  // are unsigned, and both ends of the 32-bit range fit a double exactly. The float values are
  // exact too, so widening them changes nothing. All six channels have three values, which the
  // comma test depends on.
  groups[0].channels = {
      {"byte",
       DataCache::DT_BYTE,
       Array<uint8_t>(DataCache::DT_BYTE, {0, 128, 255}),
       {0, 128, 255},
       "count",
       "ms",
       t1,
       0,
       1},
      {"short",
       DataCache::DT_SHORT,
       Array<int16_t>(DataCache::DT_SHORT, {-32768, -1, 32767}),
       {-32768, -1, 32767},
       "mV",
       "ms",
       t1,
       1.5,
       0.25},
      {"long",
       DataCache::DT_LONG,
       Array<int32_t>(DataCache::DT_LONG, {INT32_MIN, 0, INT32_MAX}),
       {-2147483648.0, 0, 2147483647.0},
       "Pa",
       "ms",
       t1,
       -2,
       0.5},
      {"float",
       DataCache::DT_FLOAT,
       Array<float>(DataCache::DT_FLOAT, {1.5f, -0.25f, 1024.0f}),
       {1.5, -0.25, 1024},
       "m/s",
       "ms",
       t2,
       0,
       2},
      {"double",
       DataCache::DT_DOUBLE,
       Array<double>(DataCache::DT_DOUBLE, {0.5, -3.75, 1e-3}),
       {0.5, -3.75, 1e-3},
       "V",
       "ms",
       t2,
       10,
       0.125},
      {"string",
       DataCache::DT_STRING,
       Array<WString>(DataCache::DT_STRING, {W("1"), W("two"), W("")}),
       {kNaN, kNaN, kNaN},
       "",
       "ms",
       t2,
       0,
       1},
  };
  // Lengths differ: a channel reads back as many values as it was given.
  groups[1].name = "Brakes";
  // The lengths run from one value to five, so "s" must report 5 samples and "b" beside it just 1.
  // The x units are empty here, so Write leaves them out. In "d" a NaN comes first and must keep
  // its place in front of the 2.
  groups[1].channels = {
      {"b", DataCache::DT_BYTE, Array<uint8_t>(DataCache::DT_BYTE, {7}), {7}, "", "", t2, 0, 1},
      {"s",
       DataCache::DT_SHORT,
       Array<int16_t>(DataCache::DT_SHORT, {1, 2, 3, 4, 5}),
       {1, 2, 3, 4, 5},
       "N",
       "",
       t2,
       0,
       1},
      {"l",
       DataCache::DT_LONG,
       Array<int32_t>(DataCache::DT_LONG, {-7, 7}),
       {-7, 7},
       "N",
       "",
       t2,
       0,
       1},
      {"f",
       DataCache::DT_FLOAT,
       Array<float>(DataCache::DT_FLOAT, {0.5f, 0.75f, 1}),
       {0.5, 0.75, 1},
       "",
       "",
       t1,
       0,
       1},
      {"d",
       DataCache::DT_DOUBLE,
       Array<double>(DataCache::DT_DOUBLE, {kNaN, 2}),
       {kNaN, 2},
       "bar",
       "",
       t1,
       0,
       1},
      {"t",
       DataCache::DT_STRING,
       Array<WString>(DataCache::DT_STRING, {W("x")}),
       {kNaN},
       "",
       "",
       t1,
       0,
       1},
  };
  return groups;
}

// In the order of the framework's commit: the group, then per channel its
// creation, its values, its attributes; the root's attributes; Save.
void Write(IRootData& root, const std::vector<GroupSpec>& groups, const TimeStamp128& created) {
  for (const GroupSpec& groupSpec : groups) {
    uint32_t g = 0;
    IGroupData* group = root.CreateGroup(W(groupSpec.name), g);
    for (const ChannelSpec& plan : groupSpec.channels) {
      uint32_t c = 0;
      IChannelData* channel = group->CreateChannel(W(plan.name), plan.type, c);
      // The count comes from the value itself, so a channel gets exactly as many samples as its
      // row lists.
      channel->SetValues(0, static_cast<uint32_t>(plan.values.GetCount()), plan.values);
      channel->SetAttribute(W("unit_string"), Text(plan.unit));
      // An empty unit is skipped, not written as an empty text; reading it back must give an empty
      // text all the same.
      if (*plan.xUnit != '\0')
        channel->SetInstanceAttribute(W("wf_xunit_string"), Text(plan.xUnit));
      channel->SetInstanceAttribute(W("wf_xname"), Text("Time"));
      // One value object is used for the date and then for both numbers; each setter replaces what
      // the one before it put in, type included.
      AttributeValue value;
      value.SetDate(plan.start);
      channel->SetInstanceAttribute(W("wf_start_time"), value);
      value.SetDouble(plan.x0);
      channel->SetInstanceAttribute(W("wf_start_offset"), value);
      value.SetDouble(plan.deltaX);
      channel->SetInstanceAttribute(W("wf_increment"), value);
    }
  }
  root.SetAttribute(W("description"), Text("Two groups"));
  root.SetAttribute(W("author"), Text("Ann"));
  AttributeValue value;
  value.SetDate(created);
  root.SetInstanceAttribute(W("wf_create_time"), value);
  // Comes after all values and attributes because the file has to contain them; the caller may
  // still read from the same root afterwards.
  root.Save();
}

void ExpectWritten(IRootData& root, const std::vector<GroupSpec>& groups,
                   const TimeStamp128& created) {
  EXPECT_EQ(RootText(root, "description"), "Two groups");
  EXPECT_EQ(RootText(root, "author"), "Ann");
  EXPECT_EQ(RootDate(root, "datetime"), created);
  // A failed ASSERT leaves this helper only, and the test that called it carries on.
  ASSERT_EQ(root.GetGroupCount(), groups.size());
  for (uint32_t g = 0; g < groups.size(); ++g) {
    IGroupData& group = *root.GetGroup(g);
    WString text;
    EXPECT_EQ(Narrow(group.GetName(text)), groups[g].name);
    ASSERT_EQ(group.GetChannelCount(), groups[g].channels.size());
    for (uint32_t c = 0; c < groups[g].channels.size(); ++c) {
      const ChannelSpec& plan = groups[g].channels[c];
      SCOPED_TRACE(std::string(groups[g].name) + "/" + plan.name);
      // The type is always double, whatever the row was written as, and the x name is the one
      // Write gives to each channel. For "short" this means 3 samples of double, -32768, -1 and
      // 32767, starting at the first of the two moments, with offset 1.5 and increment 0.25.
      const ChannelView expected{plan.name,
                                 plan.unit,
                                 "Time",
                                 plan.xUnit,
                                 plan.start,
                                 plan.x0,
                                 plan.deltaX,
                                 static_cast<int32_t>(plan.stored.size()),
                                 DataCache::DT_DOUBLE,
                                 plan.stored};
      ExpectSame(expected, View(*group.GetChannel(c)));
    }
  }
}

TEST_F(AdapterRoundTrip, TwoGroupsOfEveryTypeAreSavedAndReadBack) {
  const WString path = WidePath("written.psm");
  const std::vector<GroupSpec> groups = TwoGroups();
  const TimeStamp128 created = Date(2024, 1, 2, 3, 4, 5, 0.75);
  {
    // No file of this name exists yet. The model element with the expected address is what lets
    // Open start a new one; a bare path to a missing file fails.
    RootDataPtr root = Opened(W("<filename>") + path + W("</filename><model>") +
                              WString(DataCache::kModelAddress) + W("</model>"));
    EXPECT_FALSE(root->IsReadOnly());
    Write(*root, groups, created);
    // What was written reads back from the same root as well.
    ExpectWritten(*root, groups, created);
  }
  // The second root has only the file to go by, so this checks what was saved and not what the
  // first root held in memory. The attribute's quotes are single here, and they work like the
  // double ones used elsewhere.
  RootDataPtr root = Opened(W("<filename readonly='yes'>") + path + W("</filename>"));
  ExpectWritten(*root, groups, created);
}

// The delimiter and multi heading options reach the new file.
TEST_F(AdapterRoundTrip, ACommaFileWithoutMultiHeadings) {
  const WString path = WidePath("comma.psm");
  std::vector<GroupSpec> groups = TwoGroups();
  // Keeps the group whose channels all have three values and drops the one with uneven lengths.
  groups.resize(1);
  // Without multi headings every channel of the segment has the same number
  // of samples.
  const TimeStamp128 created = Date(2019, 7, 8, 9, 10, 11, 0);
  {
    RootDataPtr root = Opened(W("<filename>") + path +
                              W("</filename><delimiter>comma</delimiter>"
                                "<multiheader>no</multiheader><model>") +
                              WString(DataCache::kModelAddress) + W("</model>"));
    Write(*root, groups, created);
    uint32_t index = 0;
    // Without multi headings the file takes one segment, and Write has already used it.
    EXPECT_EQ(hx::test::ThrownCode([&] { root->CreateGroup(W("second"), index); }),
              DataCache::eErrInvalidArgument);
  }
  const std::string bytes = ReadBytes(Path("comma.psm"));
  // The three lines must follow each other directly. The comma already separates key and value in
  // the header, not just the columns of data.
  EXPECT_NE(bytes.find("\r\nSeparator,Comma\r\nMulti_Headings,No\r\nX_Columns,One\r\n"),
            std::string::npos);
  // Opened by path alone, without the options: the reader has to find the delimiter and the
  // heading mode in the file itself.
  RootDataPtr root = Opened(path);
  ExpectWritten(*root, groups, created);
}

}  // namespace
}  // namespace rsx_1_0
