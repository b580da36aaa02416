// Every bundled example read through the loaded library's driver slots and
// compared with what its file text says: the model's instances, names,
// relations, waveform properties and values, in ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/support/Compare.h"
#include "e2e/support/DriverTest.h"
#include "host/RecordLists.h"
#include "host/ValueHelpers.h"

namespace psm::e2e {
namespace {

using namespace DataCache;
using host::OwnedValue;

// Calendar parts as a file's text gives them. fraction is the part of a second below 1:
// 14:07:09.250 is second 9 with fraction 0.25. StampOf turns the whole into the driver's time
// stamp.
struct Date {
  int year, month, day, hour, minute, second;
  double fraction;
};

// The expected answers for one channel. They are written by hand and not computed from one
// another, so a wrong value from the driver cannot hide behind a wrong calculation in the test.
struct ChannelText {
  std::u16string name;
  std::u16string unit;
  std::vector<double> values;  // empty: taken from the file's data lines
  std::u16string xName;
  std::u16string xUnit;
  double x0;
  double deltaX;
  // Compared with wf_samples, which is not the number of values: Pressure in no-multi-headings.psm
  // has samples 2 but six values.
  int32_t samples;
  Date date;
};

// Groups and their channels stand in the order the driver must list them, since the tests pair
// them by index.
struct GroupText {
  std::u16string name;
  std::vector<ChannelText> channels;
};

// The file name has two uses: it locates the example in the examples folder, and it is the name
// the root instance must report.
struct ExampleText {
  std::string file;
  Date date;  // header Date and Time
  std::u16string author;
  std::u16string description;
  std::vector<GroupText> groups;
};

// Being empty, it makes ForEachChannel take the values from DataColumns. ExampleTexts copies it
// into its table at its first call from a running test, by when this constant has been
// initialised.
const std::vector<double> kFromText;

// What the files' texts hold.
const std::vector<ExampleText>& ExampleTexts() {
  const Date worked = {2024, 3, 5, 14, 7, 9, 0.25};
  const Date weather = {2024, 3, 5, 16, 45, 30, 0.5};
  const Date sweep = {2024, 3, 5, 9, 30, 0, 0};
  const Date blocks = {2024, 3, 5, 8, 0, 0, 0};
  const Date load = {2024, 3, 5, 14, 10, 0, 0};
  const Date engine = {2026, 12, 22, 18, 59, 59, 0};
  // Built once, at the first call. The fixture keeps references into this table while it walks the
  // examples, so it must outlive each call.
  static const std::vector<ExampleText> examples = {
      {"worked-example.psm",
       worked,
       u"",
       u"",
       {{u"Run1",
         {{u"A", u"V", {1.5, 1.75}, u"Time", u"", 0, 0.5, 2, worked},
          {u"B", u"V", {-2, -2.25}, u"Time", u"", 0, 0.5, 2, worked}}}}},
      // Decimal comma, and dates with dots.
      {"decimal-comma.psm",
       weather,
       u"",
       u"",
       {{u"Weather station",
         {{u"Pressure", u"kPa", {101.325, 101.3, 101.275}, u"Time", u"", 0, 0.25, 3, weather},
          {u"Humidity", u"%", {45.5, 45.75, 46}, u"Time", u"", 0, 0.25, 3, weather}}}}},
      // An X column per channel; the second channel has fewer samples.
      {"multi-x.psm",
       sweep,
       u"",
       u"",
       {{u"Sweep",
         {{u"Displacement", u"mm", {0.5, 0.75, 1}, u"Time", u"s", 0, 0.1, 3, sweep},
          {u"Force", u"N", {100, 110}, u"Time", u"s", 10, 0.5, 2, sweep}}}}},
      // Blocks of two lines: Speed has its one sample per block in the
      // first line of each.
      {"no-multi-headings.psm",
       blocks,
       u"",
       u"",
       {{u"Blocks",
         {{u"Pressure",
           u"bar",
           {1.01, 1.02, 1.03, 1.04, 1.05, 1.06},
           u"Time",
           u"",
           0,
           1,
           2,
           blocks},
          {u"Speed", u"rpm", {1500, 1510, 1520}, u"Time", u"", 0, 2, 1, blocks}}}}},
      {"two-segments.psm",
       worked,
       u"Test bench 3",
       u"Warm-up and load run",
       {{u"Warm-up",
         {{u"Voltage", u"V", {1.5, 1.75, 2, 2.25}, u"Time", u"", 0, 0.5, 4, worked},
          {u"Current", u"A", {0.25, 0.5, 0.75, 1}, u"Time", u"", 0, 0.5, 4, worked}}},
        {u"Load", {{u"Temperature", u"degC", {21.5, 22.25, 23}, u"Time", u"", 0, 1, 3, load}}}}},
      // 40000 values per channel: compared with the file's data lines.
      {"engine-run.psm",
       engine,
       u"",
       u"",
       {{u"Engine run",
         {{u"Speed", u"rpm", kFromText, u"Time", u"s", 0, 0.001, 40000, engine},
          {u"Torque", u"N*m", kFromText, u"Time", u"s", 0, 0.001, 40000, engine},
          {u"Vibration", u"m/s^2", kFromText, u"Time", u"s", 0, 0.001, 40000, engine},
          {u"Oil temperature", u"degC", kFromText, u"Time", u"s", 0, 0.001, 40000, engine}}}}},
  };
  return examples;
}

// The columns of a file of one segment in mode One with Tab separators and
// '.' decimals, as its data lines spell them: column c is the c-th channel.
std::vector<std::vector<double>> DataColumns(const std::string& text, size_t channels) {
  // One column per channel exists from the start, so a caller may index by channel even when no
  // heading line is found; the columns are then empty.
  std::vector<std::vector<double>> columns(channels);
  // The line feed in front and the tab behind tie the match to a whole first field of a line, not
  // to the same word elsewhere.
  size_t at = text.find("\nX_Value\t");
  if (at == std::string::npos) return columns;
  // From here on, at is the position of the line feed just before the next data line, first the
  // one that ends the heading line.
  at = text.find('\n', at + 1);
  while (at != std::string::npos && at + 1 < text.size()) {
    // A last line without a line feed gives npos here. The length below is then larger than the
    // rest of the text, substr cuts it at the end, and the loop stops after this line.
    const size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end - at - 1);
    // Starting at the first tab skips the X value. With two channels, "0, 1.5, -2, Run1" separated
    // by tabs gives 1.5 and -2; the channel limit ends the loop before the comment field.
    size_t field = line.find('\t');
    for (size_t c = 0; c < channels && field != std::string::npos; ++c) {
      // strtod stops at the first character that is not part of the number, so neither the
      // following tab nor a carriage return at the line's end has to be cut off.
      columns[c].push_back(std::strtod(line.c_str() + field + 1, nullptr));
      field = line.find('\t', field + 1);
    }
    at = end;
  }
  return columns;
}

// Converts to whole seconds since the start of 1904 and a fraction in units of 2^-64 second. No
// time zone is applied: the parts are counted as they are written.
TimeStamp128Da StampOf(const Date& d) {
  using namespace std::chrono;
  // The chrono type needs its full name here because the variable being declared is itself called
  // day and hides it within its own initialiser.
  const sys_days day = year(d.year) / month(d.month) / std::chrono::day(d.day);
  const sys_days origin = year(1904) / January / 1;
  TimeStamp128Da stamp{};
  // The LL makes the product 64 bits wide. 2024-03-05 is 43894 days after the origin, which is
  // 3792441600 seconds and more than a signed 32-bit integer holds.
  stamp.seconds = (day - origin).count() * 86400LL + d.hour * 3600 + d.minute * 60 + d.second;
  // ldexp multiplies by 2^64, so 0.25 becomes 2^62. A fraction of 1 would no longer fit into 64
  // bits, hence the limit below 1.
  stamp.fraction = static_cast<uint64_t>(std::ldexp(d.fraction, 64));
  return stamp;
}

// Type and count are asserted before the value is read as a date. A failed assertion leaves only
// this helper; the calling test goes on with its next check.
void ExpectStamp(const TimeStamp128Da& expected, const AttributeValueDa& value) {
  ASSERT_EQ(DT_DATE, value.type);
  ASSERT_EQ(1, value.count);
  const TimeStamp128Da got = host::ReadDates(value).at(0);
  EXPECT_EQ(expected.seconds, got.seconds);
  // Exact comparison works because the examples use fractions of 0, 0.25 and 0.5, which a double
  // holds without rounding.
  EXPECT_EQ(expected.fraction, got.fraction);
}

// Two handles are the same only if both are set, the driver calls the instances the same and their
// elements agree. Two null handles count as different, so a missing link cannot pass as a match.
bool Same(const Handle& a, const Handle& b) {
  return a && b && a->IsSame(b.get()) && a->GetElement() == b->GetElement();
}

// The tests differ only in the check they pass in. ForEachExample handles opening and closing a
// file, and ForEachChannel, called inside such a check, handles the walk through groups and
// channels and the pairing with the expected text.
class ExampleFiles : public DriverTest {
 protected:
  // Opens each bundled example read-only in a driver of its own and runs
  // `check(example, text)` on it; reading must leave the file as it was.
  template <class Check>
  void ForEachExample(Check check) {
    for (const ExampleText& example : ExampleTexts()) {
      SCOPED_TRACE(example.file);
      const std::string path = (ExamplesFolder() / example.file).string();
      // Read before the driver opens the file. The same bytes serve as the text handed to the
      // check and as the reference for the comparison afterwards.
      const std::string before = ReadBytes(path);
      Connect(OpenParameters(path, true));
      check(example, before);
      EXPECT_EQ(before, ReadBytes(path)) << "reading changed the file";
      // The release must answer 0. If it does not, the assertion ends the whole walk, so no
      // further example is opened on top of a driver that did not go away cleanly.
      ASSERT_EQ(0u, ReleaseDriver());
      NewDriver();
    }
  }

  // One channel of an example as the driver lists it, beside its text.
  struct ChannelAt {
    // The members are references, so a ChannelAt is good only during the check it is passed to;
    // values may point into columns that last for one group's turn.
    const Handle& group;
    size_t index;  // in its group
    // In two-segments.psm, Temperature has index 0 in its group but flat 2, after Voltage and
    // Current. flat is the position in lists that Instances gives for the whole file.
    size_t flat;   // among all channels of the file
    const ChannelText& text;
    const Handle& channel;
    const std::vector<double>& values;
  };

  // Runs `check(ChannelAt)` on every channel of the open example, group by
  // group, with the values its text gives.
  template <class Check>
  void ForEachChannel(const ExampleText& example, const std::string& text, Check check) {
    // The groups come from the root's relation, not from the list of all instances, so the walk
    // itself tests the links from root to group to channel.
    const std::vector<Handle> groups =
        ReadHandles(Instances(u"rsx_root").at(0).get(), u"channelgroups");
    // Sizes are asserted before indexing on both levels. A mismatch leaves ForEachChannel early,
    // and the failure is recorded under the traces of the example and the group.
    ASSERT_EQ(example.groups.size(), groups.size());
    size_t flat = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      SCOPED_TRACE(g);
      const GroupText& gt = example.groups[g];
      // Only a file of one segment takes values from its data lines.
      const std::vector<std::vector<double>> fromText = DataColumns(text, gt.channels.size());
      const std::vector<Handle> channels = ReadHandles(groups[g].get(), u"channels");
      ASSERT_EQ(gt.channels.size(), channels.size());
      // flat moves on together with c but is not reset for the next group.
      for (size_t c = 0; c < channels.size(); ++c, ++flat) {
        const ChannelText& ct = gt.channels[c];
        SCOPED_TRACE(Narrow(ct.name));
        // Both branches are existing vectors of the same type, so the reference binds to one of
        // them and nothing is copied, which matters for 40000 values.
        const std::vector<double>& values = ct.values.empty() ? fromText[c] : ct.values;
        // Stops a channel with neither listed values nor data lines found: comparisons would have
        // nothing to compare, and SequencesGiveTheValuesOfTheirText takes values.back().
        ASSERT_LT(0u, values.size());
        check(ChannelAt{groups[g], c, flat, ct, channels[c], values});
      }
    }
  }
};

// Checks both directions. A new .psm file without an entry fails by name; an entry whose file is
// gone shows up as a difference between the two counts.
TEST_F(ExampleFiles, EveryBundledExampleHasItsTextHere) {
  std::set<std::string> known;
  for (const ExampleText& e : ExampleTexts()) known.insert(e.file);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ExamplesFolder())) {
    if (entry.path().extension() != ".psm") continue;
    ++files;
    EXPECT_TRUE(known.count(entry.path().filename().string())) << entry.path();
  }
  EXPECT_EQ(known.size(), files);
}

TEST_F(ExampleFiles, InstanceCountsMatchTheirText) {
  ForEachExample([&](const ExampleText& example, const std::string&) {
    size_t channelCount = 0;
    for (const GroupText& g : example.groups) channelCount += g.channels.size();
    struct EntityCount {
      const char16_t* entity;
      size_t n;
    };
    // Each channel brings exactly one submatrix, one local column and one double sequence.
    // two-segments.psm with its two groups and three channels must give 2 groups and 3 of each of
    // the others. The entities with 0 must be known to the model and yet be empty.
    const EntityCount counts[] = {{u"rsx_root", 1},
                                  {u"rsx_channelgroup", example.groups.size()},
                                  {u"rsx_channel", channelCount},
                                  {u"submatrix", channelCount},
                                  {u"localcolumn", channelCount},
                                  {u"registercomment", 0},
                                  {u"double_sequence", channelCount},
                                  {u"byte_sequence", 0},
                                  {u"short_sequence", 0},
                                  {u"long_sequence", 0},
                                  {u"float_sequence", 0},
                                  {u"time_sequence", 0},
                                  {u"string_sequence", 0}};
    for (const EntityCount& c : counts) {
      // The count and the list are asked for separately, so they must agree with the text and
      // thereby with each other.
      EXPECT_EQ(c.n, Driver().GetInstanceCount(Entity(c.entity), nullptr)) << Narrow(c.entity);
      EXPECT_EQ(c.n, Instances(c.entity).size()) << Narrow(c.entity);
    }
  });
}

TEST_F(ExampleFiles, RootMatchesTheirText) {
  ForEachExample([&](const ExampleText& example, const std::string&) {
    const TimeStamp128Da stamp = StampOf(example.date);
    const std::vector<Handle> roots = Instances(u"rsx_root");
    ASSERT_EQ(1u, roots.size());
    const Handle& root = roots[0];
    // The name is copied into a string of its own before the WStringDa that the view looks into
    // goes out of scope.
    EXPECT_EQ(u"rsx_root", [&] {
      WStringDa name;
      root->GetEntityName(name);
      return std::u16string(name.View());
    }());
    // The name includes the extension. Widening character by character is enough because the
    // example names are plain ASCII.
    EXPECT_EQ(std::u16string(example.file.begin(), example.file.end()),
              ReadText(root.get(), u"name"));
    ExpectStamp(stamp, Read(root.get(), u"datetime").Get());
    EXPECT_EQ(example.description, ReadText(root.get(), u"description"));
    EXPECT_EQ(example.author, ReadText(root.get(), u"author"));
    // The relation to attribute instances is empty although the instance attributes asked for just
    // below hold one entry: the two are separate ways in.
    EXPECT_EQ(0u, Count(root.get(), u"instance_attributes"));
    host::OwnedAttributeList list(Services());
    Driver().GetInstanceAttributes(root.get(), list.Raw());
    ASSERT_EQ(1u, list.Size());
    EXPECT_EQ(u"wf_create_time", list[0].name.View());
    // The creation time attribute must carry the same stamp as the root's datetime.
    ExpectStamp(stamp, list[0].value);
  });
}

TEST_F(ExampleFiles, GroupsMatchTheirText) {
  ForEachExample([&](const ExampleText& example, const std::string&) {
    const Handle root = Instances(u"rsx_root").at(0);
    const std::vector<Handle> groups = ReadHandles(root.get(), u"channelgroups");
    const std::vector<Handle> allGroups = Instances(u"rsx_channelgroup");
    ASSERT_EQ(example.groups.size(), groups.size());
    ASSERT_EQ(groups.size(), allGroups.size());
    EXPECT_EQ(groups.size(), Count(root.get(), u"channelgroups"));
    for (size_t g = 0; g < groups.size(); ++g) {
      SCOPED_TRACE(g);
      const Handle& group = groups[g];
      // The relation and the list of all groups must give the same instances in the same order;
      // ForEachChannel's pairing by index relies on that order.
      EXPECT_TRUE(Same(group, allGroups[g]));
      EXPECT_EQ(example.groups[g].name, ReadText(group.get(), u"name"));
      // The way back from a group must lead to the very root it was reached from.
      const std::vector<Handle> back = ReadHandles(group.get(), u"root");
      ASSERT_EQ(1u, back.size());
      EXPECT_TRUE(Same(root, back[0]));
      host::OwnedAttributeList list(Services());
      Driver().GetInstanceAttributes(group.get(), list.Raw());
      EXPECT_EQ(0u, list.Size());
      // Submatrices are counted per channel, not per group, even where the channels of a group are
      // equally long.
      EXPECT_EQ(example.groups[g].channels.size(), ReadHandles(group.get(), u"submatrices").size());
    }
  });
}

TEST_F(ExampleFiles, ChannelsMatchTheirText) {
  ForEachExample([&](const ExampleText& example, const std::string& text) {
    const std::vector<Handle> allChannels = Instances(u"rsx_channel");
    ForEachChannel(example, text, [&](const ChannelAt& at) {
      const ChannelText& ct = at.text;
      ASSERT_LT(at.flat, allChannels.size());
      EXPECT_TRUE(Same(at.channel, allChannels[at.flat]));
      EXPECT_EQ(ct.name, ReadText(at.channel.get(), u"name"));
      EXPECT_EQ(ct.unit, ReadText(at.channel.get(), u"unit_string"));
      EXPECT_EQ(u"DT_DOUBLE", ReadText(at.channel.get(), u"datatype"));
      const std::vector<Handle> owner = ReadHandles(at.channel.get(), u"group");
      ASSERT_EQ(1u, owner.size());
      EXPECT_TRUE(Same(at.group, owner[0]));

      host::OwnedAttributeList list(Services());
      Driver().GetInstanceAttributes(at.channel.get(), list.Raw());
      // The size is asserted first because the checks below pick the entries by position: names,
      // then the value at the same index.
      ASSERT_EQ(6u, list.Size());
      const char16_t* names[] = {u"wf_xname",        u"wf_xunit_string", u"wf_start_time",
                                 u"wf_start_offset", u"wf_increment",    u"wf_samples"};
      for (size_t i = 0; i < 6; ++i) EXPECT_EQ(names[i], list[i].name.View());
      // The braces build a vector of one element, so this and the comparisons below check the
      // number of values along with the value itself.
      EXPECT_EQ(std::vector<std::u16string>{ct.xName}, host::ReadStrings(list[0].value));
      EXPECT_EQ(std::vector<std::u16string>{ct.xUnit}, host::ReadStrings(list[1].value));
      ExpectStamp(StampOf(ct.date), list[2].value);
      // Doubles are compared exactly: a step such as 0.1 must be the double nearest to its decimal
      // spelling, which the literal in the table is too.
      EXPECT_EQ(std::vector<double>{ct.x0}, host::ReadDoubles(list[3].value));
      EXPECT_EQ(std::vector<double>{ct.deltaX}, host::ReadDoubles(list[4].value));
      EXPECT_EQ(std::vector<int32_t>{ct.samples}, host::ReadLongs(list[5].value));
    });
  });
}

TEST_F(ExampleFiles, ColumnsAndSubmatricesLinkEachChannel) {
  ForEachExample([&](const ExampleText& example, const std::string& text) {
    ForEachChannel(example, text, [&](const ChannelAt& at) {
      // The count of all values, since number_of_rows is compared with it below. For Pressure in
      // no-multi-headings.psm that is 6, not its 2 samples per block.
      const auto n = static_cast<int32_t>(at.values.size());
      const std::vector<Handle> columns = ReadHandles(at.channel.get(), u"local_columns");
      ASSERT_EQ(1u, columns.size());
      const Handle& column = columns[0];
      EXPECT_EQ(at.text.name, ReadText(column.get(), u"name"));
      EXPECT_EQ(u"explicit", ReadText(column.get(), u"sequence_representation"));
      EXPECT_EQ(std::vector<int16_t>{15},
                host::ReadShorts(Read(column.get(), u"global_flag").Get()));
      EXPECT_EQ(std::vector<int16_t>{0},
                host::ReadShorts(Read(column.get(), u"independent").Get()));
      EXPECT_EQ(0u, Count(column.get(), u"flags"));
      const std::vector<Handle> quantity = ReadHandles(column.get(), u"measurement_quantity");
      ASSERT_EQ(1u, quantity.size());
      // From the channel to its column and back must end at the same channel.
      EXPECT_TRUE(Same(at.channel, quantity[0]));

      const std::vector<Handle> submatrices = ReadHandles(at.group.get(), u"submatrices");
      ASSERT_LT(at.index, submatrices.size());
      const std::vector<Handle> sub = ReadHandles(column.get(), u"submatrix");
      ASSERT_EQ(1u, sub.size());
      // The submatrix at a channel's own index in the group is the one its column belongs to, so
      // the order of submatrices follows the order of channels.
      EXPECT_TRUE(Same(submatrices[at.index], sub[0]));
      EXPECT_EQ(at.text.name, ReadText(sub[0].get(), u"name"));
      EXPECT_EQ(std::vector<int32_t>{n},
                host::ReadLongs(Read(sub[0].get(), u"number_of_rows").Get()));
      const std::vector<Handle> measurement = ReadHandles(sub[0].get(), u"measurement");
      ASSERT_EQ(1u, measurement.size());
      EXPECT_TRUE(Same(at.group, measurement[0]));
      const std::vector<Handle> subColumns = ReadHandles(sub[0].get(), u"local_columns");
      ASSERT_EQ(1u, subColumns.size());
      // Closes the circle: column to submatrix and back to the same column, which is the only one
      // there.
      EXPECT_TRUE(Same(column, subColumns[0]));
    });
  });
}

TEST_F(ExampleFiles, SequencesGiveTheValuesOfTheirText) {
  ForEachExample([&](const ExampleText& example, const std::string& text) {
    const std::vector<Handle> allSequences = Instances(u"double_sequence");
    ForEachChannel(example, text, [&](const ChannelAt& at) {
      const std::vector<double>& values = at.values;
      const auto n = static_cast<int32_t>(values.size());
      const std::vector<Handle> columns = ReadHandles(at.channel.get(), u"local_columns");
      ASSERT_EQ(1u, columns.size());
      const std::vector<Handle> sequences = ReadHandles(columns[0].get(), u"values");
      ASSERT_EQ(1u, sequences.size());
      const Handle& sequence = sequences[0];
      ASSERT_LT(at.flat, allSequences.size());
      EXPECT_TRUE(Same(sequence, allSequences[at.flat]));
      // Asks only for the number of values, which must be right without any of them being read.
      EXPECT_EQ(static_cast<uint32_t>(n), Count(sequence.get(), u"values"));
      EXPECT_TRUE(SameValues(values, ReadDoubles(sequence.get(), u"values")));
      EXPECT_TRUE(SameValues(values, ReadDoubles(sequence.get(), u"values", 0)))
          << "first 0 reads as 1";
      // In ranges: every single value of a short channel, chunks of a long
      // one; then the end of the values.
      const int32_t chunk = n <= 64 ? 1 : 4093;
      std::vector<double> pieces;
      // Positions count from 1, so the last valid start is n itself.
      for (int32_t first = 1; first <= n; first += chunk) {
        const std::vector<double> piece = ReadDoubles(sequence.get(), u"values", first, chunk);
        ASSERT_EQ(std::min(chunk, n - first + 1), static_cast<int32_t>(piece.size()));
        pieces.insert(pieces.end(), piece.begin(), piece.end());
      }
      EXPECT_TRUE(SameValues(values, pieces));
      // Asking for five values at the last position gives the one that is left; too large a count
      // is cut, not refused.
      EXPECT_EQ(std::vector<double>{values.back()}, ReadDoubles(sequence.get(), u"values", n, 5));
      // The position just behind the end gives an empty answer, and one further is an error with
      // code 14. For two values, 3 reads nothing and 4 fails.
      EXPECT_EQ(0, Read(sequence.get(), u"values", n + 1, 5).Count());
      EXPECT_EQ(14u, OutcomeOf([&] { Read(sequence.get(), u"values", n + 2, 5); }).AnyCode());
    });
  });
}

// Line ends of other systems read the same: a line ends at CR, at LF or at
// both.
TEST_F(ExampleFiles, OtherLineEndsReadTheSame) {
  const std::string original = ReadBytes(ExamplesFolder() / "worked-example.psm");
  // Replaces each CR LF pair by the given end and copies every other byte, so the files differ
  // from the example in their line ends alone.
  auto replaced = [&](const std::string& end) {
    std::string text;
    for (size_t i = 0; i < original.size(); ++i) {
      if (original.compare(i, 2, "\r\n") == 0) {
        text += end;
        // Steps over the LF of the pair; the loop's own step passes the CR.
        ++i;
      } else {
        text += original[i];
      }
    }
    return text;
  };
  for (const char* end : {"\n", "\r"}) {
    SCOPED_TRACE(end[0] == '\n' ? "LF" : "CR");
    const std::string path = scratch_.File("ends.psm");
    // Both rounds write to the same path. The driver of the first round is released at the end of
    // its turn, before the file is written anew.
    WriteBytes(path, replaced(end));
    Connect(OpenParameters(path, true));
    const std::vector<Handle> groups = Instances(u"rsx_channelgroup");
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(u"Run1", ReadText(groups[0].get(), u"name"));
    const std::vector<Handle> sequences = Instances(u"double_sequence");
    ASSERT_EQ(2u, sequences.size());
    EXPECT_EQ((std::vector<double>{1.5, 1.75}), ReadDoubles(sequences[0].get(), u"values"));
    EXPECT_EQ((std::vector<double>{-2, -2.25}), ReadDoubles(sequences[1].get(), u"values"));
    const Handle root = Instances(u"rsx_root").at(0);
    // The header is split into lines as well, so its date and time must survive the change too.
    ExpectStamp(StampOf({2024, 3, 5, 14, 7, 9, 0.25}), Read(root.get(), u"datetime").Get());
    ASSERT_EQ(0u, ReleaseDriver());
    NewDriver();
  }
}

// The long example read channel by channel in turns, a chunk of each at a
// time, gives the values of its data lines; its first and last lines anchor
// those as the text spells them.
TEST_F(ExampleFiles, TheLongExampleReadInTurns) {
  const std::filesystem::path path = ExamplesFolder() / "engine-run.psm";
  const std::vector<std::vector<double>> expected = DataColumns(ReadBytes(path), 4);
  // One number per channel, in file order. A DataColumns that mixed up columns or lost lines would
  // fail here and not be blamed on the driver.
  const double first[] = {800, 56.155, 0.0465, 60};
  const double last[] = {1000.2, 59.86, -1.997, 83.26};
  for (size_t c = 0; c < 4; ++c) {
    ASSERT_EQ(40000u, expected[c].size());
    EXPECT_EQ(first[c], expected[c].front());
    EXPECT_EQ(last[c], expected[c].back());
  }
  Connect(OpenParameters(path.string(), true));
  const std::vector<Handle> sequences = Instances(u"double_sequence");
  ASSERT_EQ(4u, sequences.size());
  std::vector<std::vector<double>> read(4);
  // Does not divide 40000: five rounds bring 39595 values, and the sixth starts at 39596 and gets
  // the remaining 405.
  constexpr int32_t kChunk = 7919;
  for (int32_t at = 1; at <= 40000; at += kChunk) {
    // Counts down from 3 to 0; testing before the decrement keeps the unsigned index from
    // wrapping. The channels are thus read against their order in the file, with a change of
    // channel at each read.
    for (size_t c = 4; c-- > 0;) {
      const std::vector<double> piece = ReadDoubles(sequences[c].get(), u"values", at, kChunk);
      read[c].insert(read[c].end(), piece.begin(), piece.end());
    }
  }
  for (size_t c = 0; c < 4; ++c) EXPECT_TRUE(SameValues(expected[c], read[c])) << "channel " << c;
}

}  // namespace
}  // namespace psm::e2e
