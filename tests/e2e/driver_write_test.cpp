// Writing files through the driver's slots of the loaded library:
// CreateInstance with initial values, SetValues, StoreInstance from an
// instance source, instance attributes, Save; the bytes on disk compared
// with the file text expected for the same content.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/DriverTest.h"
#include "host/InstanceSource.h"
#include "host/RecordLists.h"
#include "host/ValueHelpers.h"

namespace psm::e2e {
namespace {

using namespace DataCache;
using host::InstanceSource;
using host::OwnedValue;
using Source = host::ComPtr<InstanceSource>;

// 2024-03-05 14:07:09.250 as the host's time stamp.
TimeStamp128Da WorkedExampleStamp() {
  using namespace std::chrono;
  const sys_days day = year(2024) / March / 5;
  const sys_days origin = year(1904) / January / 1;
  TimeStamp128Da stamp{};
  // The time of day adds 50829 seconds to the 43894 days since the origin, 3792492429 in all.
  stamp.seconds = (day - origin).count() * 86400LL + 14 * 3600 + 7 * 60 + 9;
  stamp.fraction = uint64_t{1} << 62;  // a quarter of a second
  return stamp;
}

// Each string is one line, and the bars stand for the separator, here a tab. The text must equal
// the bundled worked-example.psm byte for byte, so the two can only change together. The group's
// name stands in the comment field of the first data line.
const std::string kWorkedExampleText = PsmText({
    "Plimsor Measurement|",
    "Writer_Version|0.92",
    "Reader_Version|1",
    "Separator|Tab",
    "Multi_Headings|Yes",
    "X_Columns|One",
    "Time_Pref|Relative",
    "Date|2024/03/05",
    "Time|14:07:09.250",
    "***End_of_Header***|",
    "",
    "Channels|2||",
    "Samples|2|2|",
    "Date|2024/03/05|2024/03/05|",
    "Time|14:07:09.250|14:07:09.250|",
    "Y_Unit_Label|V|V|",
    "X_Dimension|Time|Time|",
    "X0|0|0|",
    "Delta_X|0.5|0.5|",
    "***End_of_Header***",
    "X_Value|A|B|Comment",
    "0|1.5|-2|Run1",
    "0.5|1.75|-2.25|",
});

// Only what differs between the channels written here. WriteChannel fixes the rest: time stamp, X
// name, start 0 and step 0.5.
struct ChannelContent {
  std::u16string name;
  std::u16string unit;
  std::vector<double> values;
};

// Tests build content with WriteChannel or WriteWorkedExample, then call Save and look at the
// bytes. The helpers take different routes on purpose (initial values, single writes, stored
// sources), so one piece of content exercises several slots.
class DriverWrite : public DriverTest {
 protected:
  // Adopt takes over the reference that Create returns instead of adding another.
  Source NewSource() { return Source::Adopt(InstanceSource::Create(Services())); }

  // The source copies; the test's value goes back at once.
  void Add(InstanceSource& source, std::u16string_view entity, std::u16string_view attribute,
           AttributeValueDa value, int32_t first = 1) {
    OwnedValue owned(Services(), value);
    source.AddValue(Attr(entity, attribute), owned.Get(), first);
  }
  void AddInstanceAttribute(InstanceSource& source, std::u16string_view name,
                            AttributeValueDa value) {
    OwnedValue owned(Services(), value);
    source.AddInstanceAttribute(name, owned.Get());
  }
  // Returns a bare value that somebody must take over: Add and AddInstanceAttribute put it into an
  // OwnedValue, and WriteChannel's record puts it into its list.
  AttributeValueDa Text(std::u16string_view text) { return host::MakeStrings(Services(), {text}); }

  // One channel of the worked example's kind: created with its base
  // attributes as initial values, waveform attributes set as one list,
  // values written in two pieces, the local column stored from a source.
  Handle WriteChannel(const ChannelContent& content) {
    const TimeStamp128Da stamp = WorkedExampleStamp();
    Source initial = NewSource();
    Add(*initial, u"rsx_channel", u"name", Text(content.name));
    Add(*initial, u"rsx_channel", u"datatype", Text(u"DT_DOUBLE"));
    Add(*initial, u"rsx_channel", u"unit_string", Text(content.unit));
    Handle channel = Create(u"rsx_channel", initial.get());
    // All three values must have been fetched from the source by the time creation returns.
    EXPECT_EQ(3u, initial->Delivered());

    host::OwnedAttributeList list(Services());
    auto record = [&](std::u16string_view name, AttributeValueDa value) {
      InstanceAttributeRecordDa r;
      r.name.Assign(name);
      // The value travels in the record and is moved with it into the list; unlike in Add, no
      // OwnedValue holds it here.
      r.value = value;
      list.Append(std::move(r));
    };
    record(u"wf_xname", Text(u"Time"));
    record(u"wf_xunit_string", Text(u""));
    record(u"wf_start_time", host::MakeDates(Services(), {stamp}));
    record(u"wf_start_offset", host::MakeDoubles(Services(), {0.0}));
    record(u"wf_increment", host::MakeDoubles(Services(), {0.5}));
    // Must match the number of values written below, because the Samples line of the expected text
    // shows it.
    record(u"wf_samples",
           host::MakeLongs(Services(), {static_cast<int32_t>(content.values.size())}));
    Driver().SetInstanceAttributes(channel.get(), list.Raw());

    Handle sequence = Create(u"double_sequence");
    // Integer division, so the second piece is the longer one for odd counts. {4, 5, 6} is written
    // as {4} and then {5, 6} from position 2; a single value gives an empty first write and then
    // everything from position 1.
    const size_t half = content.values.size() / 2;
    Write(sequence.get(), u"values",
          host::MakeDoubles(Services(), std::span<const double>(content.values.data(), half)));
    Write(sequence.get(), u"values",
          host::MakeDoubles(Services(), std::span<const double>(content.values.data() + half,
                                                                content.values.size() - half)),
          static_cast<int32_t>(half) + 1);

    Handle column = Create(u"localcolumn");
    Source stored = NewSource();
    Add(*stored, u"localcolumn", u"sequence_representation", Text(u"explicit"));
    // The column refers to the sequence by its id, so the sequence has to be created before this
    // source can be filled.
    Add(*stored, u"localcolumn", u"values", Ids({sequence}));
    Driver().StoreInstance(column.get(), stored.get());
    // StoreInstance must fetch both values from the source, and the source must have noted no
    // misuse of itself while that happened.
    EXPECT_EQ(2u, stored->Delivered());
    EXPECT_EQ(0u, stored->Misuses());

    // Ties the column to the channel. Putting the channel into a group is left to the caller, who
    // has to do it before saving.
    WriteIds(channel.get(), u"local_columns", {column});
    return channel;
  }

  // The worked example's content through the slots; answers the root.
  Handle WriteWorkedExample(std::vector<Handle>* groupsOut = nullptr) {
    Handle root = Create(u"rsx_root");
    Source named = NewSource();
    Add(*named, u"rsx_channelgroup", u"name", Text(u"Run1"));
    Handle group = Create(u"rsx_channelgroup", named.get());
    // The elements of a braced list are evaluated from left to right, so A is created before B.
    // The order in the list is the order of the columns in the file.
    const std::vector<Handle> channels = {WriteChannel({u"A", u"V", {1.5, 1.75}}),
                                          WriteChannel({u"B", u"V", {-2, -2.25}})};
    WriteIds(group.get(), u"channels", channels);

    Source rootValues = NewSource();
    // The root is created first but gets its groups last, when the group is complete with its
    // channels.
    Add(*rootValues, u"rsx_root", u"channelgroups", Ids({group}));
    // Gives the Date and Time lines of the file header; the channels' own lines come from
    // wf_start_time.
    AddInstanceAttribute(*rootValues, u"wf_create_time",
                         host::MakeDates(Services(), {WorkedExampleStamp()}));
    Driver().StoreInstance(root.get(), rootValues.get());
    // The group list is the one attribute value delivered. The creation time travels separately,
    // and the driver must ask for instance attributes exactly once.
    EXPECT_EQ(1u, rootValues->Delivered());
    EXPECT_EQ(1u, rootValues->InstanceAttributeQueries());
    if (groupsOut) groupsOut->push_back(group);
    return root;
  }
};

TEST_F(DriverWrite, SlotsWriteTheWorkedExampleByteForByte) {
  const std::string path = scratch_.File("written.psm");
  Connect(CreateParameters(path));
  std::vector<Handle> groups;
  const Handle root = WriteWorkedExample(&groups);
  Driver().Save();
  EXPECT_EQ(kWorkedExampleText, ReadBytes(path));
  // Compares with the bundled file as well, which ties the constant above to the example that the
  // reading tests use.
  EXPECT_EQ(ReadBytes(ExamplesFolder() / "worked-example.psm"), ReadBytes(path));

  // The instances carry their final ids and answer from the file model now.
  EXPECT_EQ(u"<rsx_root>0</rsx_root>", KeyOf(root.get()));
  EXPECT_EQ(u"<rsx_channelgroup>0</rsx_channelgroup>", KeyOf(groups[0].get()));
  const std::vector<Handle> channels = ReadHandles(groups[0].get(), u"channels");
  ASSERT_EQ(2u, channels.size());
  // A channel's key holds its group's index and its own within that group, both from 0: B is "0
  // 1". Its column and sequence carry the same pair.
  EXPECT_EQ(u"<rsx_channel>0 1</rsx_channel>", KeyOf(channels[1].get()));
  EXPECT_EQ(u"B", ReadText(channels[1].get(), u"name"));
  EXPECT_EQ(u"V", ReadText(channels[1].get(), u"unit_string"));
  const std::vector<Handle> columns = ReadHandles(channels[1].get(), u"local_columns");
  ASSERT_EQ(1u, columns.size());
  EXPECT_EQ(u"<localcolumn>0 1</localcolumn>", KeyOf(columns[0].get()));
  const std::vector<Handle> sequences = ReadHandles(columns[0].get(), u"values");
  ASSERT_EQ(1u, sequences.size());
  EXPECT_EQ(u"<double_sequence>0 1</double_sequence>", KeyOf(sequences[0].get()));
  EXPECT_EQ((std::vector<double>{-2, -2.25}), ReadDoubles(sequences[0].get(), u"values"));
  EXPECT_EQ(1u, Driver().GetInstanceCount(Entity(u"rsx_root"), nullptr));
  // One sequence per channel: saving must neither duplicate the instances nor leave the temporary
  // ones counted beside the final ones.
  EXPECT_EQ(2u, Driver().GetInstanceCount(Entity(u"double_sequence"), nullptr));
}

TEST_F(DriverWrite, WhatWasWrittenReadsBackThroughANewDriver) {
  const std::string path = scratch_.File("written.psm");
  Connect(CreateParameters(path));
  WriteWorkedExample();
  Driver().Save();
  // The first driver is gone before the file is opened again, so the answers below can come only
  // from what is on disk.
  ASSERT_EQ(0u, ReleaseDriver());
  NewDriver();
  Connect(OpenParameters(path, true));
  const std::vector<Handle> sequences = Instances(u"double_sequence");
  ASSERT_EQ(2u, sequences.size());
  EXPECT_EQ((std::vector<double>{1.5, 1.75}), ReadDoubles(sequences[0].get(), u"values"));
  EXPECT_EQ((std::vector<double>{-2, -2.25}), ReadDoubles(sequences[1].get(), u"values"));
  const Handle root = Instances(u"rsx_root").at(0);
  // The root's name was not set while writing; it is the name of the file.
  EXPECT_EQ(u"written.psm", ReadText(root.get(), u"name"));
}

TEST_F(DriverWrite, ASecondSaveChangesNothing) {
  const std::string path = scratch_.File("written.psm");
  Connect(CreateParameters(path));
  WriteWorkedExample();
  Driver().Save();
  // Without a change in between, the second save must not append the segment again.
  Driver().Save();
  EXPECT_EQ(kWorkedExampleText, ReadBytes(path));
}

TEST_F(DriverWrite, RootDescriptionAndAuthorBecomeHeaderLines) {
  const std::string path = scratch_.File("written.psm");
  Connect(CreateParameters(path));
  const Handle root = WriteWorkedExample();
  // Set after the root was stored, but still before the first save, when the header has not been
  // written.
  WriteText(root.get(), u"description", u"bench run");
  WriteText(root.get(), u"author", u"Ada");
  Driver().Save();
  std::vector<std::string> lines =
      HeaderLines("Tab", true, "2024/03/05", "14:07:09.250", "Ada", "bench run");
  // Ends with the line end of the header's last line and leaves out the blank line that follows.
  const std::string header = PsmText(lines);
  const std::string text = ReadBytes(path);
  EXPECT_EQ(header, text.substr(0, header.size()));
  // Everything after the header must be unchanged. The first doubled line end is the one before
  // the blank line behind the header; going back two bytes from the header's size lands on that
  // same line end, so both parts start alike.
  EXPECT_EQ(kWorkedExampleText.substr(kWorkedExampleText.find("\r\n\r\n")),
            text.substr(header.size() - 2));
}

// A file read from disk and opened for writing gets a new segment appended;
// what it held stays as it was.
TEST_F(DriverWrite, AGroupAddedToAWritableFileIsAppended) {
  const std::string path = scratch_.File("copy.psm");
  // Works on a copy, as the bundled example is shared with the reading tests and must stay as it
  // is.
  std::filesystem::copy_file(ExamplesFolder() / "worked-example.psm", path);
  Connect(OpenParameters(path, false));
  const Handle root = Instances(u"rsx_root").at(0);
  const Handle existing = Instances(u"rsx_channelgroup").at(0);

  const Handle group = Create(u"rsx_channelgroup");
  WriteText(group.get(), u"name", u"Run2");
  const Handle channel = WriteChannel({u"C", u"A", {4, 5, 6}});
  WriteIds(group.get(), u"channels", {channel});
  // The relation is written as a whole list, so the existing group has to be named again, in front
  // of the new one.
  WriteIds(root.get(), u"channelgroups", {existing, group});
  Driver().Save();

  // Begins with the blank line that separates segments. The X column is start plus row times step:
  // 0, 0.5 and 1. Run2 appears in the first data line only.
  const std::string appended = PsmText({
      "",
      "Channels|1|",
      "Samples|3|",
      "Date|2024/03/05|",
      "Time|14:07:09.250|",
      "Y_Unit_Label|A|",
      "X_Dimension|Time|",
      "X0|0|",
      "Delta_X|0.5|",
      "***End_of_Header***",
      "X_Value|C|Comment",
      "0|4|Run2",
      "0.5|5|",
      "1|6|",
  });
  // Plain concatenation: the old bytes are the beginning of the new file, header included, and
  // nothing was rewritten.
  EXPECT_EQ(kWorkedExampleText + appended, ReadBytes(path));
  // The new group counts on from the one in the file, and its channel starts again at 0 within it.
  EXPECT_EQ(u"<rsx_channelgroup>1</rsx_channelgroup>", KeyOf(group.get()));
  EXPECT_EQ(u"<rsx_channel>1 0</rsx_channel>", KeyOf(channel.get()));

  // The handles from above are still in scope here, and the release must answer 0 all the same.
  ASSERT_EQ(0u, ReleaseDriver());
  NewDriver();
  Connect(OpenParameters(path, true));
  const std::vector<Handle> groups = Instances(u"rsx_channelgroup");
  ASSERT_EQ(2u, groups.size());
  EXPECT_EQ(u"Run1", ReadText(groups[0].get(), u"name"));
  EXPECT_EQ(u"Run2", ReadText(groups[1].get(), u"name"));
  const std::vector<Handle> sequences = Instances(u"double_sequence");
  ASSERT_EQ(3u, sequences.size());
  // The list runs through all groups, so index 2 is the first channel of the second group, after A
  // and B.
  EXPECT_EQ((std::vector<double>{4, 5, 6}), ReadDoubles(sequences[2].get(), u"values"));
}

TEST_F(DriverWrite, ASecondGroupWithoutMultiHeadingsIsRefused) {
  const std::string path = scratch_.File("written.psm");
  // The last argument turns multiple headings off, which leaves the file room for one segment
  // only.
  Connect(CreateParameters(path, u"tab", u"no"));
  const Handle root = Create(u"rsx_root");
  std::vector<Handle> groups;
  for (const char16_t* name : {u"G1", u"G2"}) {
    Handle group = Create(u"rsx_channelgroup");
    WriteText(group.get(), u"name", name);
    // Both groups get the same valid content, so the number of groups is the only thing to refuse.
    WriteIds(group.get(), u"channels", {WriteChannel({u"A", u"V", {1, 2}})});
    groups.push_back(group);
  }
  WriteIds(root.get(), u"channelgroups", groups);
  // Creating and linking the second group was accepted; the refusal, code 65, comes at the save.
  EXPECT_EQ(Outcome::Code(65), OutcomeOf([&] { Driver().Save(); }));
}

// A file read from disk and opened for writing: writes to what it holds are
// taken and change nothing (its header and segments stay as they are), a
// channel added to one of its groups is refused at the save, and the file
// stays as it was.
TEST_F(DriverWrite, AWritableFileKeepsWhatItHeld) {
  const std::string path = scratch_.File("copy.psm");
  std::filesystem::copy_file(ExamplesFolder() / "worked-example.psm", path);
  Connect(OpenParameters(path, false));
  const Handle root = Instances(u"rsx_root").at(0);
  const Handle group = Instances(u"rsx_channelgroup").at(0);
  const std::vector<Handle> channels = Instances(u"rsx_channel");
  const Handle sequence = Instances(u"double_sequence").at(0);

  WriteText(root.get(), u"description", u"changed");
  WriteText(channels[0].get(), u"unit_string", u"mV");
  WriteText(channels[0].get(), u"name", u"Renamed");
  // One value past the end: the channel's two samples are all it takes.
  Write(sequence.get(), u"values", host::MakeDoubles(Services(), {9.0}), 3);
  // The same list of groups: the root now answers from its cache.
  WriteIds(root.get(), u"channelgroups", {group});
  // The writes raised no error, yet reads must still give what the file says.
  EXPECT_EQ(u"", ReadText(root.get(), u"description"));
  EXPECT_EQ(u"V", ReadText(channels[0].get(), u"unit_string"));
  EXPECT_EQ(u"A", ReadText(channels[0].get(), u"name"));
  EXPECT_EQ((std::vector<double>{1.5, 1.75}), ReadDoubles(sequence.get(), u"values"));
  EXPECT_EQ(u"copy.psm", ReadText(root.get(), u"name"));
  // Writing back the list the root already had must not double the group or make the save append
  // it.
  EXPECT_EQ(1u, ReadHandles(root.get(), u"channelgroups").size());
  Driver().Save();
  EXPECT_EQ(kWorkedExampleText, ReadBytes(path));

  const Handle added = WriteChannel({u"C", u"V", {1}});
  WriteIds(group.get(), u"channels", {channels[0], channels[1], added});
  // The longer list is accepted and can be read back; only the save finds that the existing
  // segment cannot take a third channel.
  EXPECT_EQ(3u, ReadHandles(group.get(), u"channels").size());
  EXPECT_EQ(Outcome::Code(65), OutcomeOf([&] { Driver().Save(); }));
  EXPECT_EQ(kWorkedExampleText, ReadBytes(path));
  // The key with # is the temporary form; a saved channel would have a pair of indices such as "0
  // 1".
  EXPECT_EQ(u"<rsx_channel>#1</rsx_channel>", KeyOf(added.get())) << "not committed";
}

// Two drivers of one library share nothing but the services object: one
// reads a file while the other writes another.
TEST_F(DriverWrite, TwoDriversAtOnceAreIndependent) {
  // The fixture's own driver does the reading and stays open until the end, while a second one
  // writes.
  Connect(OpenParameters((ExamplesFolder() / "worked-example.psm").string(), true));
  const Handle readSequence = Instances(u"double_sequence").at(1);

  // The second driver gets a container of its own. Its entities must be looked up there, not
  // through the fixture's Entity, which belongs to the other model.
  auto container =
      host::ComPtr<host::ModelContainer>::Adopt(host::ModelContainer::Create(Services()));
  host::ComPtr<plugin::IInterface> other = AnotherDriver();
  ASSERT_TRUE(other);
  const std::string path = scratch_.File("other.psm");
  other->SetParameters(WStringDa(CreateParameters(path)));
  other->Open();
  other->CreateModel(container.get());
  // The same question has different answers: yes for the driver creating a file, no for the one
  // opened read-only.
  EXPECT_TRUE(other->QueryCapability(2));
  EXPECT_FALSE(Driver().QueryCapability(2));
  EXPECT_EQ(0u,
            other->GetInstanceCount(container->GetEntity(WStringDa(u"rsx_channelgroup")), nullptr));
  EXPECT_EQ(1u, Driver().GetInstanceCount(Entity(u"rsx_channelgroup"), nullptr));

  // The new file's instances, created through the other driver.
  auto create = [&](const char16_t* entity) {
    IPluginInstanceDa* out = nullptr;
    other->CreateInstance(container->GetEntity(WStringDa(entity)), nullptr, &out);
    // Takes over the reference handed out through the pointer, so the handle's reset gives it
    // back.
    return Handle::Adopt(out);
  };
  auto write = [&](const Handle& h, const char16_t* attribute, AttributeValueDa value) {
    OwnedValue owned(Services(), value);
    ValueRequestDa request;
    // The request only borrows the value, which owned keeps alive until SetValues has returned.
    request.value = owned.Get();
    request.count = value.count;
    request.attribute = h->GetEntity()->FindAttribute(WStringDa(attribute));
    other->SetValues(h.get(), request);
  };
  Handle root = create(u"rsx_root");
  Handle group = create(u"rsx_channelgroup");
  Handle channel = create(u"rsx_channel");
  Handle column = create(u"localcolumn");
  Handle sequence = create(u"double_sequence");
  EXPECT_EQ(u"<rsx_root>#1</rsx_root>", [&] {
    WStringDa key;
    other->GetKey(root.get(), key);
    return std::u16string(key.View());
  }()) << "temporary ids are counted per driver";
  write(group, u"name", host::MakeStrings(Services(), {u"Other"}));
  write(channel, u"name", host::MakeStrings(Services(), {u"X"}));
  write(channel, u"datatype", host::MakeStrings(Services(), {u"DT_DOUBLE"}));
  write(sequence, u"values", host::MakeDoubles(Services(), {3.0, 4.0}));
  // Read between the writes: the values written by the other driver must not show up here.
  EXPECT_EQ((std::vector<double>{-2, -2.25}), ReadDoubles(readSequence.get(), u"values"));
  // Links run from the bottom up: sequence into column, column into channel, channel into group,
  // group into root.
  write(column, u"values", Ids({sequence}));
  write(channel, u"local_columns", Ids({column}));
  write(group, u"channels", Ids({channel}));
  write(root, u"channelgroups", Ids({group}));
  InstanceAttributeRecordDa when;
  OwnedValue stamp(Services(), host::MakeDates(Services(), {WorkedExampleStamp()}));
  when.name.Assign(u"wf_create_time");
  // Borrowed as well: stamp stays the owner and outlives the call below.
  when.value = stamp.Get();
  other->SetInstanceAttribute(root.get(), when);
  other->Save();
  EXPECT_EQ((std::vector<double>{-2, -2.25}), ReadDoubles(readSequence.get(), u"values"));

  const std::string text = ReadBytes(path);
  EXPECT_EQ(0u, text.find("Plimsor Measurement\t\r\n"));
  // No start or step was set for this channel, so the X column counts 0 and 1. The group's name
  // again stands in the first data line.
  EXPECT_NE(std::string::npos, text.find("\r\nX_Value\tX\tComment\r\n0\t3\tOther\r\n1\t4\t\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\nDate\t2024/03/05\r\nTime\t14:07:09.250\r\n"));
  EXPECT_EQ(1u, Driver().GetInstanceCount(Entity(u"rsx_channelgroup"), nullptr));

  // The instances are let go before their driver, so that none of them holds anything when the
  // references are counted below.
  for (Handle* h : {&root, &group, &channel, &column, &sequence}) h->Reset();
  // Detach takes the pointer out of the ComPtr without releasing it, so this Release is the last
  // one and its result can be checked.
  EXPECT_EQ(0u, other.Detach()->Release());
  // One reference is the container's own. A higher number would mean that the driver or an
  // instance kept an entity after its end.
  for (size_t i = 0; i < container->EntityCount(); ++i)
    EXPECT_EQ(1u, container->EntityAt(i).References()) << "references left on an entity";
}

}  // namespace
}  // namespace psm::e2e
