// The group adapter: its name, the channels it lists for a group read from
// the file, and the channels it creates for a new one.
#include <gtest/gtest.h>

#include <cstdint>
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
#include "tests/format/support/AdapterFixture.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace rsx_1_0 {
namespace {

using DataCache::AttributeValue;
using hx::dsc::WString;
using hx::test::Crlf;
using hx::test::Narrow;
using hx::test::ThrownCode;
using hx::test::W;

// A reference host stores the value arrays; every one must be back at the end.
class GroupAdapter : public test::AdapterTest {
 protected:
  RootDataPtr Created(const std::string& name = "new.psm") {
    return Opened(CreateParameters(WidePath(name)));
  }
};

// Takes the common base, so it serves groups and channels alike. The text is converted before the
// local buffer that GetName fills goes away.
std::string NameOf(IRsxBase& object) {
  WString name;
  return Narrow(object.GetName(name));
}

AttributeValue Text(const std::string& text) {
  AttributeValue value;
  value.SetString(W(text));
  return value;
}

TEST_F(GroupAdapter, AGroupReadFromTheFileListsItsChannels) {
  RootDataPtr root = Opened(Put("read.psm", hx::test::StandardFile()));
  IGroupData* group = root->GetGroup(0);
  EXPECT_EQ(NameOf(*group), "G");
  ASSERT_EQ(group->GetChannelCount(), 2u);
  EXPECT_EQ(NameOf(*group->GetChannel(0)), "A");
  EXPECT_EQ(NameOf(*group->GetChannel(1)), "B");
  // Asking for a channel to write gives the very same object as asking to read it, and both calls
  // share the index limit.
  EXPECT_EQ(group->GetChannelForWrite(1), group->GetChannel(1));
  EXPECT_EQ(ThrownCode([&] { group->GetChannel(2); }), DataCache::eErrIndex);
  EXPECT_EQ(ThrownCode([&] { group->GetChannelForWrite(2); }), DataCache::eErrIndex);

  EXPECT_EQ(group->GetInstanceAttributeCount(), 0u);
  WString name;
  AttributeValue value;
  EXPECT_FALSE(group->GetInstanceAttribute(0, name, value));
  // Even "name" yields no value here: the group's name is reached through GetName only.
  for (const char* attribute : {"name", "description", "unit_string"}) {
    group->GetAttribute(W(attribute), value);
    EXPECT_EQ(value.GetCount(), 0) << attribute;
  }
  // Null means that the group offers no chunk reader; it is not an error.
  EXPECT_EQ(group->CreateChunkReader(AttributeValue()), nullptr);
  EXPECT_FALSE(group->WantsPreload());
}

TEST_F(GroupAdapter, AGroupReadFromTheFileTakesNoChannelsAndKeepsItsName) {
  RootDataPtr root = Opened(Put("read.psm", hx::test::StandardFile()));
  IGroupData* group = root->GetGroup(0);
  // 99 is no index that could be given out here, so finding it unchanged shows that a refused call
  // leaves the argument alone.
  uint32_t index = 99;
  EXPECT_EQ(ThrownCode([&] { group->CreateChannel(W("C"), DataCache::DT_DOUBLE, index); }),
            DataCache::eErrInvalidArgument);
  EXPECT_EQ(index, 99u);
  EXPECT_EQ(group->GetChannelCount(), 2u);
  // Unlike CreateChannel, which throws, renaming a group read from the file is ignored without an
  // error.
  group->SetAttribute(W("name"), Text("Renamed"));
  EXPECT_EQ(NameOf(*group), "G");
}

TEST_F(GroupAdapter, ASegmentWithoutCommentIsNamedPlimsorData) {
  std::string segment = hx::test::TwoChannelSegment();
  // The segment's first line ends with its comment, which names the group. The search text must
  // match the line exactly: if it were not found, replace would throw.
  const std::string firstLine = "0\t1\t2\tG\n";
  segment.replace(segment.find(firstLine), firstLine.size(), "0\t1\t2\n");
  RootDataPtr root = Opened(
      Put("nameless.psm", Crlf(hx::test::HeaderWith(hx::test::StandardSettings()) + segment)));
  EXPECT_EQ(NameOf(*root->GetGroup(0)), "Plimsor_Data");
}

// The data types a new channel may be created with.
TEST_F(GroupAdapter, CreateChannelTakesTheStorableTypesOnly) {
  struct Case {
    uint32_t type;
    bool taken;
  };
  // The types taken are the six that SetValues can convert to doubles. The refused ones include
  // the wider, the unsigned and the date types, for which SetValues throws as well.
  const Case cases[] = {
      {DataCache::DT_UNKNOWN, false},  {DataCache::DT_BYTE, true},
      {DataCache::DT_SHORT, true},     {DataCache::DT_LONG, true},
      {DataCache::DT_LONGLONG, false}, {DataCache::DT_FLOAT, true},
      {DataCache::DT_DOUBLE, true},    {DataCache::DT_DATE, false},
      {DataCache::DT_STRING, true},    {DataCache::DT_ID, false},
      {DataCache::DT_BLOB, false},     {DataCache::DT_ULONGLONG, false},
      {DataCache::DT_ULONG, false},    {DataCache::DT_USHORT, false},
      {DataCache::DT_SBYTE, false},    {15, false},
  };
  RootDataPtr root = Created();
  uint32_t g = 0;
  IGroupData* group = root->CreateGroup(W("G"), g);
  // Counts the channels taken so far. A refused type uses up no index: DT_BYTE, DT_SHORT and
  // DT_LONG get 0 to 2, DT_LONGLONG is refused, and DT_FLOAT gets 3.
  uint32_t expectedIndex = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    uint32_t index = 99;
    const std::string name = "T" + std::to_string(c.type);
    if (c.taken) {
      IChannelData* channel = group->CreateChannel(W(name), c.type, index);
      ASSERT_NE(channel, nullptr);
      EXPECT_EQ(index, expectedIndex);
      // The group returns the object that CreateChannel gave out, not a second adapter for the
      // same channel.
      EXPECT_EQ(group->GetChannel(index), channel);
      EXPECT_EQ(NameOf(*channel), name);
      // Every channel stores doubles.
      EXPECT_EQ(channel->GetDataType(), static_cast<uint32_t>(DataCache::DT_DOUBLE));
      ++expectedIndex;
    } else {
      EXPECT_EQ(ThrownCode([&] { group->CreateChannel(W(name), c.type, index); }),
                DataCache::eErrInvalidArgument);
      EXPECT_EQ(index, 99u);
    }
    // Checked after refusals too, so a failed creation must not leave a channel behind.
    EXPECT_EQ(group->GetChannelCount(), expectedIndex);
  }
}

TEST_F(GroupAdapter, ANewGroupTakesItsNameUntilItIsWritten) {
  RootDataPtr root = Created();
  uint32_t g = 0;
  // An empty name is accepted, and the group then shows the default name.
  IGroupData* unnamed = root->CreateGroup(WString(), g);
  EXPECT_EQ(NameOf(*unnamed), "Plimsor_Data");
  IGroupData* group = root->CreateGroup(W("First"), g);
  EXPECT_EQ(NameOf(*group), "First");

  struct Case {
    const char* what;
    const char* attribute;
    AttributeValue value;
    const char* name;  // afterwards
  };
  AttributeValue number;
  number.SetLong(5);
  // The rows run in order on one group, and each starts from the name the row before left.
  // "Second" thus stays through three ignored writes, until the empty value brings back the
  // default name. Moving a row changes what the others must expect.
  const Case cases[] = {
      {"a text renames", "name", Text("Second"), "Second"},
      {"a number is ignored", "name", number, "Second"},
      {"another attribute is ignored", "description", Text("Third"), "Second"},
      {"names keep their case", "Name", Text("Third"), "Second"},
      {"an empty value empties the name", "name", AttributeValue(), "Plimsor_Data"},
      {"a text renames again", "name", Text("Final"), "Final"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ignored attributes and types raise no error, so only the name tells whether a write was
    // taken.
    EXPECT_EQ(ThrownCode([&] { group->SetAttribute(W(c.attribute), c.value); }), 0u);
    EXPECT_EQ(NameOf(*group), c.name);
  }

  uint32_t c = 0;
  IChannelData* channel = group->CreateChannel(W("A"), DataCache::DT_DOUBLE, c);
  // The group gets a channel with a value before the save, so there is a segment to write.
  AttributeValue values;
  values.SetDouble(1.0);
  channel->SetValues(0, 1, values);
  // Saving is the turning point: the same SetAttribute call that renamed the group above has no
  // effect from here on.
  root->Save();
  group->SetAttribute(W("name"), Text("Late"));
  EXPECT_EQ(NameOf(*group), "Final");
  // Its segment is in the file: no further channel would be written.
  EXPECT_EQ(ThrownCode([&] { group->CreateChannel(W("B"), DataCache::DT_DOUBLE, c); }),
            DataCache::eErrInvalidArgument);
  EXPECT_EQ(group->GetChannelCount(), 1u);
}

TEST_F(GroupAdapter, ANewGroupStartsWithoutChannels) {
  RootDataPtr root = Created();
  uint32_t g = 0;
  IGroupData* group = root->CreateGroup(W("G"), g);
  EXPECT_EQ(group->GetChannelCount(), 0u);
  // In an empty group even index 0 is out of range, whereas an empty channel accepts a read that
  // starts at 0.
  EXPECT_EQ(ThrownCode([&] { group->GetChannel(0); }), DataCache::eErrIndex);
}

}  // namespace
}  // namespace rsx_1_0
