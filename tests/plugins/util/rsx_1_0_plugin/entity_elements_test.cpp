// Entity and instance elements over a read-only file: which instances each
// entity lists, the attribute and relation tables of every kind, ranges,
// the writes each kind takes, ids and positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/InstanceSource.h"
#include "plugins/util/rsx_1_0_plugin/ChannelInstElem.h"
#include "plugins/util/rsx_1_0_plugin/EntityKinds.h"
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"
#include "plugins/util/rsx_1_0_plugin/I_rsx_channel.h"
#include "plugins/util/rsx_1_0_plugin/I_rsx_channelgroup.h"
#include "plugins/util/rsx_1_0_plugin/InstElemCache.h"
#include "plugins/util/rsx_1_0_plugin/support/Failures.h"
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"

namespace rsx_1_0::test {
namespace {

using namespace DataCache;
using hx::dsc::WString;
using Ids = std::vector<std::u16string>;
using Texts_ = std::vector<std::u16string>;

// g0: a (doubles 1..5, five flags), b (64-bit integers), c (texts);
// g1: d (signed bytes), e (no data type), f (implicit linear, 4 values).
void SampleFile(FakeRoot& root) {
  // Three texts, so that ranges can start inside, end at and lie beyond a multi-valued attribute.
  root.attributes[u"description"] = Texts({u"a", u"b", u"c"});
  root.instanceAttributes.emplace_back(u"operator", Texts({u"me"}));
  // The entries differ on purpose: one without a name, one of a 64-bit type, one with a type but
  // no elements, and one without a type that has a valid entry behind it.
  root.instanceAttributes.emplace_back(u"", Doubles({1.0}));
  root.instanceAttributes.emplace_back(u"count", LongLongs({7}));
  root.instanceAttributes.emplace_back(u"empty", Doubles({}));
  root.instanceAttributes.emplace_back(u"stop", AttributeValue());
  root.instanceAttributes.emplace_back(u"after", Doubles({2.0}));
  root.comments.push_back(std::make_unique<FakeComment>(u"rc", u"a comment", 3));
  root.commentCount = 2;  // the second one the adapter does not have

  FakeGroup& g0 = root.AddGroup(u"g0");
  g0.attributes[u"description"] = Texts({u"first group"});
  FakeChannel& a = g0.AddChannel(u"a", DT_DOUBLE);
  a.values = Doubles({1, 2, 3, 4, 5});
  a.flags = Shorts({1, 0, 1, 1, 0});
  a.attributes[u"unit_string"] = Texts({u"V"});
  g0.AddChannel(u"b", DT_LONGLONG).values = LongLongs({1, 2});
  g0.AddChannel(u"c", DT_STRING).values = Texts({u"x", u"y", u"z"});
  FakeGroup& g1 = root.AddGroup(u"g1");
  g1.AddChannel(u"d", DT_SBYTE);
  g1.AddChannel(u"e", DT_UNKNOWN);
  FakeChannel& f = g1.AddChannel(u"f", DT_DOUBLE);
  // For an implicit channel the values are start and increment, 10.0 and 0.5, while the number of
  // rows comes from implicitCount.
  f.implicitLinear = true;
  f.implicitCount = 4;
  f.values = Doubles({10.0, 0.5});
}

// The flag decides which elements the model builds: plain ones that talk to the adapter here,
// wrapped ones with a cache for the writable sample.
void ReadOnlySample(FakeRoot& root) {
  SampleFile(root);
  root.readOnly = true;
}

using Elements = FrameworkTest;

TEST_F(Elements, EachEntityListsTheInstancesOfTheFile) {
  NewModel(ReadOnlySample);
  const Ids perChannel = {u"0 0", u"0 1", u"0 2", u"1 0", u"1 1", u"1 2"};
  // Sequences follow the type of the channel. The 64-bit channel "0 1" is listed under
  // double_sequence, the signed bytes of "1 0" under short_sequence, and "1 1" without a type
  // under none of them.
  const std::vector<std::pair<const char16_t*, Ids>> cases = {
      {u"rsx_root", {u"0"}},
      {u"rsx_channelgroup", {u"0", u"1"}},
      {u"rsx_channel", perChannel},
      {u"submatrix", perChannel},
      {u"localcolumn", perChannel},
      {u"registercomment", {u"0", u"1"}},
      {u"double_sequence", {u"0 0", u"0 1", u"1 2"}},
      {u"string_sequence", {u"0 2"}},
      {u"short_sequence", {u"1 0"}},
      {u"long_sequence", {}},
      {u"byte_sequence", {}},
      {u"float_sequence", {}},
      {u"time_sequence", {}},
  };
  for (const auto& [entity, ids] : cases) {
    EntityElem& e = Entity(entity);
    Ids listed;
    for (InstElem* instance : e.GetInstances(nullptr)) listed.push_back(IdOf(*instance));
    // The entity name is UTF-16, which a narrow message has no text output for, so its length
    // serves to recognise the case.
    EXPECT_EQ(listed, ids) << std::u16string_view(entity).size();
    // Loading again adds nothing.
    e.LoadInstances(nullptr);
    EXPECT_EQ(e.GetInstanceCount(nullptr), ids.size());
  }
}

TEST_F(Elements, ReadOnlyFilesHavePlainElementsWritableOnesWrappedOnes) {
  NewModel(ReadOnlySample);
  InstElem& plain = Instance(u"rsx_channel", u"0 1");
  EXPECT_NE(dynamic_cast<I_rsx_channel*>(&plain), nullptr);
  EXPECT_EQ((dynamic_cast<InstElemCache<I_rsx_channel, AttributeCache>*>(&plain)), nullptr);

  // Replaces the first model, so the reference plain must not be used from here on.
  NewModel(SampleFile);
  auto* wrapped = dynamic_cast<InstElemCache<I_rsx_channel, AttributeCache>*>(
      &Instance(u"rsx_channel", u"0 1"));
  ASSERT_NE(wrapped, nullptr);
  // A wrapped instance of the file starts without a copy and reads through to the adapter.
  EXPECT_FALSE(wrapped->IsCached());
  EXPECT_NE((dynamic_cast<InstElemCache<I_localcolumn, AttributeCache>*>(
                &Instance(u"localcolumn", u"0 0"))),
            nullptr);

  // With a store name, local columns and sequences keep values in the store.
  NewModel([](FakeRoot& root) {
    SampleFile(root);
    root.cacheBesideFile = true;
  });
  EXPECT_NE((dynamic_cast<InstElemCache<I_localcolumn, AttributeCacheExternal>*>(
                &Instance(u"localcolumn", u"0 0"))),
            nullptr);
  EXPECT_NE((dynamic_cast<InstElemCache<I_xx_sequence, AttributeCacheExternal>*>(
                &Instance(u"double_sequence", u"0 0"))),
            nullptr);
  // Channels keep the cache in memory even when the file has a store; the two kinds checked above
  // are the ones that use it.
  EXPECT_NE((dynamic_cast<InstElemCache<I_rsx_channel, AttributeCache>*>(
                &Instance(u"rsx_channel", u"0 0"))),
            nullptr);
  // Building the elements does not open the store, because no values have been written yet.
  EXPECT_FALSE(Model().ValueCacheStore().IsOpen());
}

// Positions count from 1, and a first of 0 means the same as 1. A code of 0 stands for a call that
// returned.
struct RangeCase {
  int32_t first;
  int32_t count;
  Ids ids;
  uint32_t code;
};

TEST_F(Elements, RelationListsAreRanged) {
  NewModel(ReadOnlySample);
  InstElem& group = Instance(u"rsx_channelgroup", u"0");
  // With three channels, position 4 is the place after the last and gives an empty list, while 5
  // is an error. Position 3 with a count of 5 is cut to the one channel that is left.
  const std::vector<RangeCase> cases = {
      {1, kAll, {u"0 0", u"0 1", u"0 2"}, 0},
      {0, kAll, {u"0 0", u"0 1", u"0 2"}, 0},
      {1, 2, {u"0 0", u"0 1"}, 0},
      {2, 1, {u"0 1"}, 0},
      {3, 5, {u"0 2"}, 0},
      {4, 5, {}, 0},
      {1, 0, {}, 0},
      {5, 1, {}, eErrIndex},
  };
  for (const RangeCase& c : cases) {
    Ids ids;
    EXPECT_EQ(CodeOf([&] { ids = ReadIds(group, u"channels", c.first, c.count); }), c.code)
        << c.first << " " << c.count;
    EXPECT_EQ(ids, c.ids) << c.first << " " << c.count;
  }
  EXPECT_EQ(Count(group, u"channels"), 3u);
  EXPECT_EQ(ReadIds(group, u"submatrices", 2, 2), (Ids{u"0 1", u"0 2"}));
  EXPECT_EQ(Count(group, u"submatrices"), 3u);
  EXPECT_EQ(ReadIds(group, u"root"), Ids{u"0"});
  EXPECT_EQ(Count(group, u"root"), 1u);
  // Without a count the range runs to the end, so position 3 of the second group gives its last
  // channel.
  EXPECT_EQ(ReadIds(Instance(u"rsx_channelgroup", u"1"), u"channels", 3), Ids{u"1 2"});

  InstElem& root = Instance(u"rsx_root", u"0");
  EXPECT_EQ(ReadIds(root, u"channelgroups"), (Ids{u"0", u"1"}));
  EXPECT_EQ(ReadIds(root, u"channelgroups", 2, 1), Ids{u"1"});
  EXPECT_EQ(Count(root, u"channelgroups"), 2u);
  EXPECT_EQ(ReadIds(root, u"registercomments"), (Ids{u"0", u"1"}));
  EXPECT_EQ(Count(root, u"registercomments"), 2u);
}

TEST_F(Elements, AnEmptySelectionLeavesTheRequestAlone) {
  NewModel(ReadOnlySample);
  InstElem& group = Instance(u"rsx_channelgroup", u"0");
  // Position 4 is the place after the last of the three channels: a valid request that selects
  // nothing.
  OwnedRequest request(4, 5, Attr(u"rsx_channelgroup", u"channels"));
  // The 42 is a marker. An answer that cleared the value or stored an empty list would remove it.
  request.Value().SetDouble(42.0);
  group.GetValues(request);
  EXPECT_EQ(ElementsOf<double>(request.Value()), std::vector<double>{42.0});
}

TEST_F(Elements, SingleReferencesIgnoreTheRange) {
  NewModel(ReadOnlySample);
  struct Case {
    const char16_t* entity;
    const char16_t* id;
    const char16_t* attribute;
    Ids ids;
  };
  const std::vector<Case> cases = {
      {u"rsx_channel", u"1 2", u"group", {u"1"}},
      {u"rsx_channel", u"1 2", u"local_columns", {u"1 2"}},
      {u"submatrix", u"0 1", u"measurement", {u"0"}},
      {u"submatrix", u"0 1", u"local_columns", {u"0 1"}},
      {u"localcolumn", u"0 2", u"measurement_quantity", {u"0 2"}},
      {u"localcolumn", u"0 2", u"submatrix", {u"0 2"}},
      {u"localcolumn", u"0 2", u"values", {u"0 2"}},
      {u"localcolumn", u"1 1", u"values", {}},  // no data type, no sequence
  };
  for (const Case& c : cases) {
    InstElem& instance = Instance(c.entity, c.id);
    // Position 3 would be out of range for a list of one, yet the reference is still returned.
    for (int32_t first : {1, 3}) {
      EXPECT_EQ(ReadIds(instance, c.attribute, first, 1), c.ids);
    }
    EXPECT_EQ(Count(instance, c.attribute), c.ids.size());
  }
  // The sequence behind a local column is the one of the channel's type.
  OwnedRequest request(1, 1, Attr(u"localcolumn", u"values"));
  Instance(u"localcolumn", u"0 1").GetValues(request);
  // Compares the element itself, not just its id: channel "0 1" holds 64-bit integers and is
  // served by the double_sequence, as its list of instances says.
  EXPECT_EQ(ElementAt(request.Value(), 0), &Instance(u"double_sequence", u"0 1"));
}

// The count stands on its own because it is asked for by a separate call, which has to agree with
// the values that are read.
struct ValueCase {
  const char16_t* entity;
  const char16_t* id;
  const char16_t* attribute;
  uint32_t count;
  std::vector<std::u16string> texts;  // for DT_STRING values
  std::vector<double> numbers;        // for numeric values
};

TEST_F(Elements, AttributesOfEveryKind) {
  NewModel(ReadOnlySample);
  // The data type is the one the values are delivered in: signed bytes answer DT_SHORT, 64-bit
  // integers and an unknown type DT_DOUBLE. Submatrix and local column take their name from the
  // channel. The implicit channel "1 2" has 4 rows but just 2 values, its start and increment. The
  // comment the adapter does not have answers a count of 0 instead of an error.
  const std::vector<ValueCase> cases = {
      {u"rsx_root", u"0", u"name", 1, {u"fake root"}, {}},
      {u"rsx_root", u"0", u"instance_attributes", 0, {}, {}},
      {u"rsx_root", u"0", u"author", 0, {}, {}},
      {u"rsx_channelgroup", u"0", u"name", 1, {u"g0"}, {}},
      {u"rsx_channelgroup", u"0", u"instance_attributes", 0, {}, {}},
      {u"rsx_channel", u"0 0", u"name", 1, {u"a"}, {}},
      {u"rsx_channel", u"0 0", u"datatype", 1, {u"DT_DOUBLE"}, {}},
      {u"rsx_channel", u"0 1", u"datatype", 1, {u"DT_DOUBLE"}, {}},
      {u"rsx_channel", u"0 2", u"datatype", 1, {u"DT_STRING"}, {}},
      {u"rsx_channel", u"1 0", u"datatype", 1, {u"DT_SHORT"}, {}},
      {u"rsx_channel", u"1 1", u"datatype", 1, {u"DT_DOUBLE"}, {}},
      {u"rsx_channel", u"0 0", u"unit_string", 1, {u"V"}, {}},
      {u"rsx_channel", u"0 0", u"instance_attributes", 0, {}, {}},
      {u"submatrix", u"0 0", u"name", 1, {u"a"}, {}},
      {u"submatrix", u"0 0", u"number_of_rows", 1, {}, {5}},
      {u"submatrix", u"1 2", u"number_of_rows", 1, {}, {4}},
      {u"localcolumn", u"0 1", u"name", 1, {u"b"}, {}},
      {u"localcolumn", u"0 0", u"sequence_representation", 1, {u"explicit"}, {}},
      {u"localcolumn", u"1 2", u"sequence_representation", 1, {u"implicit_linear"}, {}},
      {u"localcolumn", u"0 0", u"global_flag", 1, {}, {15}},
      {u"localcolumn", u"0 0", u"independent", 1, {}, {0}},
      {u"localcolumn", u"0 0", u"flags", 5, {}, {1, 0, 1, 1, 0}},
      {u"localcolumn", u"0 1", u"flags", 0, {}, {}},
      {u"localcolumn", u"0 0", u"generation_parameters", 0, {}, {}},
      {u"registercomment", u"0", u"name", 1, {u"rc"}, {}},
      {u"registercomment", u"0", u"description", 1, {u"a comment"}, {}},
      {u"registercomment", u"0", u"index", 1, {}, {3}},
      {u"registercomment", u"1", u"name", 0, {}, {}},
      {u"registercomment", u"1", u"index", 0, {}, {}},
      {u"double_sequence", u"0 0", u"values", 5, {}, {1, 2, 3, 4, 5}},
      {u"double_sequence", u"1 2", u"values", 2, {}, {10.0, 0.5}},
      {u"string_sequence", u"0 2", u"values", 3, {u"x", u"y", u"z"}, {}},
  };
  for (const ValueCase& c : cases) {
    // Narrows the UTF-16 text character by character, which is enough because the names and ids in
    // the table are ASCII.
    SCOPED_TRACE(std::string(c.attribute, c.attribute + std::u16string_view(c.attribute).size()) +
                 " of " + std::string(c.id, c.id + std::u16string_view(c.id).size()));
    InstElem& instance = Instance(c.entity, c.id);
    EXPECT_EQ(Count(instance, c.attribute), c.count);
    const AttributeValue value = Read(instance, c.attribute);
    EXPECT_EQ(TextsOf(value), c.texts);
    std::vector<double> numbers;
    // Strings are compared as texts above and have no numbers, so the list stays empty for them.
    if (value.GetType() != DT_STRING) {
      for (int32_t i = 0; i < value.GetCount(); ++i) numbers.push_back(value.AsDouble(i));
    }
    EXPECT_EQ(numbers, c.numbers);
  }
  // Reading through AsDouble hides the type of a number, so two integer types are checked here on
  // their own.
  EXPECT_EQ(Read(Instance(u"localcolumn", u"0 0"), u"global_flag").GetType(), DT_SHORT);
  EXPECT_EQ(Read(Instance(u"submatrix", u"0 0"), u"number_of_rows").GetType(), DT_LONG);
  EXPECT_EQ(ReadIds(Instance(u"registercomment", u"0"), u"root"), Ids{u"0"});
  EXPECT_EQ(Count(Instance(u"registercomment", u"0"), u"root"), 1u);
  EXPECT_EQ(Count(Instance(u"registercomment", u"1"), u"root"), 0u);
}

TEST_F(Elements, AdapterValuesAreRanged) {
  NewModel(ReadOnlySample);
  InstElem& root = Instance(u"rsx_root", u"0");
  InstElem& values = Instance(u"double_sequence", u"0 0");
  InstElem& flags = Instance(u"localcolumn", u"0 0");
  struct Case {
    int32_t first;
    int32_t count;
    Texts_ description;
    std::vector<double> values;
    std::vector<int16_t> flags;
    uint32_t code;
  };
  // The three attributes differ in length, 3 texts against 5 values and 5 flags. Position 3 with a
  // count of 2 gives one text but two numbers, and position 4 is just behind the texts and gives
  // none.
  const std::vector<Case> cases = {
      {1, kAll, {u"a", u"b", u"c"}, {1, 2, 3, 4, 5}, {1, 0, 1, 1, 0}, 0},
      {0, 100, {u"a", u"b", u"c"}, {1, 2, 3, 4, 5}, {1, 0, 1, 1, 0}, 0},
      {2, 1, {u"b"}, {2}, {0}, 0},
      {3, 2, {u"c"}, {3, 4}, {1, 1}, 0},
      {4, 1, {}, {4}, {1}, 0},
      {6, 1, {}, {}, {}, eErrIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Texts_ description;
    std::vector<double> numbers;
    std::vector<int16_t> flagValues;
    // For position 6 the description read throws first, since 6 is beyond the place after its
    // third text. The other two reads do not run in that case, and their lists stay empty.
    const uint32_t code = CodeOf([&] {
      description = TextsOf(Read(root, u"description", c.first, c.count));
      numbers = ElementsOf<double>(Read(values, u"values", c.first, c.count));
      flagValues = ElementsOf<int16_t>(Read(flags, u"flags", c.first, c.count));
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(numbers, c.values);
    EXPECT_EQ(flagValues, c.flags);
    if (c.code == 0) {
      EXPECT_EQ(description, c.description);
    }
  }
  EXPECT_EQ(Count(root, u"description"), 3u);
}

TEST_F(Elements, InstanceAttributesOfTheAdapter) {
  NewModel(ReadOnlySample);
  InstanceAttributeList records;
  // An old record in the list shows that the call replaces the content instead of adding to it.
  records.emplace_back(WString(u"stale"), Doubles({1}));
  Instance(u"rsx_root", u"0").GetInstanceAttributes(records);
  // The unnamed entry is skipped, the one without type ends the list, the
  // 64-bit integer arrives as a double.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Name(), WString(u"operator"));
  EXPECT_EQ(TextsOf(records[0].Value()), Texts_{u"me"});
  EXPECT_EQ(records[1].Name(), WString(u"count"));
  EXPECT_EQ(records[1].Value().GetType(), DT_DOUBLE);
  EXPECT_EQ(ElementsOf<double>(records[1].Value()), std::vector<double>{7.0});
  EXPECT_EQ(records[2].Name(), WString(u"empty"));
  EXPECT_EQ(records[2].Value().GetType(), DT_DOUBLE);
  // An entry with a type but no elements is kept; it is the lack of a type that ends the list, so
  // "after" never arrives.
  EXPECT_EQ(records[2].Value().GetCount(), 0);

  // Kinds without instance attributes answer none.
  Instance(u"submatrix", u"0 0").GetInstanceAttributes(records);
  EXPECT_TRUE(records.empty());

  InstanceAttributeList written;
  written.emplace_back(WString(u"unit"), Texts({u"mV"}));
  written.emplace_back(WString(u"gain"), Doubles({2.0}));
  Instance(u"rsx_channel", u"0 0").SetInstanceAttributes(written);
  Instance(u"rsx_channel", u"0 0").SetInstanceAttribute(written[1]);
  const auto& writes = root_->Group(0).Channel(0).instanceAttributeWrites;
  // The list of two reaches the channel as two single writes, and the separate call adds the
  // third.
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].name, u"unit");
  EXPECT_EQ(writes[1].name, u"gain");
  EXPECT_EQ(writes[2].name, u"gain");
}

TEST_F(Elements, WritesOfRootGroupAndChannelGoToTheAdapterMerged) {
  NewModel(ReadOnlySample);
  InstElem& root = Instance(u"rsx_root", u"0");
  // The adapter receives the merged attribute, not the part written: X at position 2 turns a, b, c
  // into a, X, c.
  Write(root, u"description", Texts({u"X"}), 2);
  // Starts at the third text and runs one past the end, so c is replaced and the attribute grows
  // to four.
  Write(root, u"description", Texts({u"Y", u"Z"}), 3);
  // Position 0 is taken as 1, and an attribute without a value yet starts from nothing.
  Write(root, u"author", Texts({u"me"}), 0);
  ASSERT_EQ(root_->attributeWrites.size(), 3u);
  EXPECT_EQ(TextsOf(root_->attributeWrites[0].value), (Texts_{u"a", u"X", u"c"}));
  EXPECT_EQ(TextsOf(root_->attributeWrites[1].value), (Texts_{u"a", u"X", u"Y", u"Z"}));
  EXPECT_EQ(root_->attributeWrites[2].name, u"author");
  EXPECT_EQ(TextsOf(root_->attributeWrites[2].value), Texts_{u"me"});
  // A write beyond the end of what the adapter holds fails there.
  EXPECT_EQ(CodeOf([&] { Write(root, u"description", Texts({u"W"}), 7); }), eErrIndex);

  Write(Instance(u"rsx_channelgroup", u"1"), u"name", Texts({u"renamed"}));
  EXPECT_EQ(TextsOf(root_->Group(1).attributes[u"name"]), Texts_{u"renamed"});
  Write(Instance(u"rsx_channel", u"0 2"), u"unit_string", Texts({u"A"}));
  EXPECT_EQ(TextsOf(root_->Group(0).Channel(2).attributes[u"unit_string"]), Texts_{u"A"});

  // Relations are the framework's, never the adapter's.
  WriteRefs(Instance(u"rsx_channel", u"0 2"), u"group", {&Instance(u"rsx_channelgroup", u"1")});
  WriteRefs(Instance(u"rsx_channelgroup", u"0"), u"root", {&root});
  // The one write is the unit_string from above; the reference to another group added none.
  EXPECT_TRUE(root_->Group(0).Channel(2).attributeWrites.size() == 1);
  EXPECT_TRUE(root_->Group(0).attributeWrites.empty());
}

TEST_F(Elements, SubmatrixTakesOnlyOneNumberOfRowsFromTheFirstPosition) {
  NewModel(ReadOnlySample);
  InstElem& submatrix = Instance(u"submatrix", u"0 0");
  FakeChannel& channel = root_->Group(0).Channel(0);
  struct Case {
    const char16_t* attribute;
    AttributeValue value;
    int32_t first;
    bool handed;
  };
  std::vector<Case> cases;
  // A write is handed on when it is for number_of_rows, has exactly one value and starts at
  // position 0 or 1. Another position, a second value or another attribute is dropped without an
  // error.
  cases.push_back({u"number_of_rows", Longs({8}), 1, true});
  cases.push_back({u"number_of_rows", Longs({8}), 0, true});
  cases.push_back({u"number_of_rows", Longs({8}), 2, false});
  cases.push_back({u"number_of_rows", Longs({8, 9}), 1, false});
  cases.push_back({u"name", Texts({u"n"}), 1, false});
  for (const Case& c : cases) {
    const size_t before = channel.submatrixWrites.size();
    Write(submatrix, c.attribute, c.value, c.first);
    EXPECT_EQ(channel.submatrixWrites.size(), before + (c.handed ? 1 : 0));
  }
  EXPECT_EQ(channel.submatrixWrites[0].name, u"number_of_rows");
  EXPECT_EQ(ElementsOf<int32_t>(channel.submatrixWrites[0].value), std::vector<int32_t>{8});
  // Whatever the channel answers, the write does not fail.
  for (uint32_t failure : {eErrInvalidArgument, eErrIndex}) {
    channel.submatrixFailure = failure;
    // The failure set on the channel is swallowed by the submatrix, so the caller sees a plain
    // return.
    EXPECT_EQ(CodeOf([&] { Write(submatrix, u"number_of_rows", Longs({3})); }), 0u);
  }
  EXPECT_TRUE(channel.attributeWrites.empty());
}

TEST_F(Elements, LocalColumnTakesFlagsAndSequenceTakesValuesAtThePosition) {
  NewModel(ReadOnlySample);
  FakeChannel& channel = root_->Group(0).Channel(0);
  // Position 4 becomes the zero-based start 3 for the channel, and the two flags replace the
  // fourth and fifth.
  Write(Instance(u"localcolumn", u"0 0"), u"flags", Shorts({7, 7}), 4);
  // Accepted without an error but not passed on, as the empty list of attribute writes at the end
  // shows.
  Write(Instance(u"localcolumn", u"0 0"), u"sequence_representation", Texts({u"raw_linear"}));
  ASSERT_EQ(channel.flagWrites.size(), 1u);
  EXPECT_EQ(channel.flagWrites[0].start, 3u);
  EXPECT_EQ(channel.flagWrites[0].count, 2u);
  EXPECT_EQ(ElementsOf<int16_t>(channel.flags), (std::vector<int16_t>{1, 0, 1, 7, 7}));

  InstElem& sequence = Instance(u"double_sequence", u"0 0");
  // Position 5 becomes start 4: the fifth value is overwritten and two more are added, which makes
  // seven.
  Write(sequence, u"values", Doubles({9, 9, 9}), 5);
  ASSERT_EQ(channel.valueWrites.size(), 1u);
  EXPECT_EQ(channel.valueWrites[0].start, 4u);
  EXPECT_EQ(channel.valueWrites[0].count, 3u);
  EXPECT_EQ(ElementsOf<double>(channel.values), (std::vector<double>{1, 2, 3, 4, 9, 9, 9}));
  // The channel decides its own length.
  sequence.ResizeValues(Attr(u"double_sequence", u"values"), 2);
  EXPECT_EQ(Count(sequence, u"values"), 7u);
  EXPECT_TRUE(channel.attributeWrites.empty());
}

TEST_F(Elements, OperationsAKindDoesNotHaveRaise1OrAreIgnored) {
  NewModel(ReadOnlySample);
  // Deleting an instance attribute and resizing a comment raise an error, while writing to a
  // comment and resizing a channel return without effect. Callers can't take a plain return as
  // proof that something was stored.
  EXPECT_EQ(CodeOf([&] { Instance(u"rsx_root", u"0").DeleteInstanceAttribute(u"x"); }),
            eErrNotSupported);
  EXPECT_EQ(CodeOf([&] {
              Instance(u"registercomment", u"0").ResizeValues(Attr(u"registercomment", u"name"), 0);
            }),
            eErrNotSupported);
  EXPECT_EQ(CodeOf([&] { Write(Instance(u"registercomment", u"0"), u"name", Texts({u"n"})); }), 0u);
  EXPECT_EQ(CodeOf([&] {
              Instance(u"rsx_channel", u"0 0").ResizeValues(Attr(u"rsx_channel", u"name"), 0);
            }),
            0u);
}

TEST_F(Elements, SetIdTakesThePositionFromTheId) {
  NewModel(ReadOnlySample);
  auto& channel = dynamic_cast<ChannelInstElem&>(Instance(u"rsx_channel", u"1 2"));
  // The position is taken from the text alone; the sample has no group 12, and that is not
  // checked.
  channel.SetId(u"12 7");
  EXPECT_EQ(channel.GroupIndex(), 12u);
  EXPECT_EQ(channel.ChannelIndex(), 7u);
  EXPECT_EQ(&Instance(u"rsx_channel", u"12 7"), &channel);
  // The element moved to its new id, so the old one finds nothing any more.
  EXPECT_EQ(CodeOf([&] { Instance(u"rsx_channel", u"1 2"); }), eErrUnknownInstance);
  // A channel id needs two numbers, group and channel; one number is refused, with or without
  // blanks around it.
  EXPECT_EQ(CodeOf([&] { channel.SetId(u"12"); }), eErrInvalidInstance);
  EXPECT_EQ(CodeOf([&] { channel.SetId(u" 3 "); }), eErrInvalidInstance);

  auto& group = dynamic_cast<I_rsx_channelgroup&>(Instance(u"rsx_channelgroup", u"1"));
  // A group id is read as one leading number: blanks and a plus sign are passed over, reading
  // stops at the first character that is no digit, and text without a number gives 0. A -1 wraps
  // around to the largest unsigned value.
  const std::vector<std::pair<const char16_t*, uint32_t>> singles = {
      {u"4", 4}, {u"  +5x", 5}, {u"abc", 0}, {u"-1", 0xFFFFFFFFu}, {u"1 9", 1}};
  for (const auto& [id, index] : singles) {
    group.SetId(id);
    EXPECT_EQ(group.Index(), index);
    // The id keeps the text as it was given, even where the index was read from a part of it.
    EXPECT_EQ(IdOf(group), std::u16string(id));
  }
}

TEST_F(Elements, EntitiesRefuseDeletionForeignElementsAndNulls) {
  NewModel(ReadOnlySample);
  EntityElem& channels = Entity(u"rsx_channel");
  InstElem& group = Instance(u"rsx_channelgroup", u"0");
  // The channel exists and is listed; the error means that instances of the file can't be deleted,
  // not that the id is wrong.
  EXPECT_EQ(CodeOf([&] { channels.DeleteInstance(&Instance(u"rsx_channel", u"0 0")); }),
            eErrUnknownInstance);
  // The group is alive but belongs to another entity, which counts as unknown here.
  EXPECT_EQ(CodeOf([&] { channels.GetInstanceId(&group); }), eErrUnknownInstance);
  EXPECT_EQ(CodeOf([&] { channels.AddInstance(u"9", nullptr); }), eErrInvalidInstance);
  EXPECT_EQ(CodeOf([&] { channels.SetInstanceId(u"9", nullptr); }), eErrInvalidInstance);
  // The first group has three channels, "0 0" to "0 2", and a position without a channel makes no
  // new element.
  EXPECT_EQ(CodeOf([&] { channels.FindInstance(u"0 9"); }), eErrUnknownInstance);
  EXPECT_TRUE(channels.Contains(&Instance(u"rsx_channel", u"0 0")));
  EXPECT_FALSE(channels.Contains(&group));
  EXPECT_EQ(channels.GetHostEntity(), container_->FindEntity(u"rsx_channel"));
}

TEST_F(Elements, CreatedInstancesComeAfterTheFilesOnes) {
  // Needs the writable sample, since the created instance is expected to be one of the wrapped
  // elements.
  NewModel(SampleFile);
  InstElem& created = Create(u"rsx_channelgroup");
  Ids listed;
  for (InstElem* instance : Entity(u"rsx_channelgroup").GetInstances(nullptr)) {
    listed.push_back(IdOf(*instance));
  }
  EXPECT_EQ(listed, (Ids{u"0", u"1", u"#1"}));
  auto* wrapped = dynamic_cast<InstElemCache<I_rsx_channelgroup, AttributeCache>*>(&created);
  ASSERT_NE(wrapped, nullptr);
  // A created instance has no adapter behind it, so it works from its cache from the start, unlike
  // the instances of the file.
  EXPECT_TRUE(wrapped->IsCached());
  EXPECT_EQ(CodeOf([&] { Entity(u"rsx_channelgroup").CreateInstance(nullptr); }), 0u);
  // Two groups of the file and two created ones, the second of them made without initial values.
  EXPECT_EQ(Entity(u"rsx_channelgroup").GetInstanceCount(nullptr), 4u);
}

TEST_F(Elements, CreatedInstancesTakeTheirInitialValues) {
  NewModel(SampleFile);
  psm::host::InstanceSource* source = psm::host::InstanceSource::Create(*services_);
  AttributeValue name = Texts({u"new channel"});
  AttributeValue unit = Texts({u"mV"});
  source->AddValue(Attr(u"rsx_channel", u"name"), name);
  source->AddInstanceAttribute(u"unit", unit);
  InstElem& channel = *Entity(u"rsx_channel").CreateInstance(source);
  // The source goes before the values are read back, so the channel has to have taken over what it
  // needs.
  source->Release();
  EXPECT_EQ(TextsOf(Read(channel, u"name")), Texts_{u"new channel"});
  InstanceAttributeList records;
  channel.GetInstanceAttributes(records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name(), WString(u"unit"));
  // Nothing reached the adapter yet.
  EXPECT_TRUE(root_->Group(0).attributeWrites.empty());

  // References in the initial values: the cache holds its own.
  InstElem& first = Instance(u"rsx_channel", u"0 0");
  InstElem& second = Instance(u"rsx_channel", u"1 1");
  // NewHandle gives a reference that the caller owns; the loop below gives these two back.
  IUnknownDa* handles[] = {InstElem::NewHandle(&first), InstElem::NewHandle(&second)};
  AttributeValue channels;
  channels.SetArray(DT_ID, handles, 2);
  psm::host::InstanceSource* relations = psm::host::InstanceSource::Create(*services_);
  relations->AddValue(Attr(u"rsx_channelgroup", u"channels"), channels);
  InstElem& group = *Entity(u"rsx_channelgroup").CreateInstance(relations);
  relations->Release();
  for (IUnknownDa* handle : handles) handle->Release();
  EXPECT_EQ(ReadIds(group, u"channels"), (Ids{u"0 0", u"1 1"}));
  // 1 is the count with no handle out. The other two are the references the cache of the group
  // holds, because those made here have already been released.
  EXPECT_EQ(ExtraReferences(u"rsx_channel"), 1u + 2u);
}

TEST_F(Elements, HandlesCarryTheHostEntityAndGoBackToTheirElement) {
  NewModel(ReadOnlySample);
  InstElem& channel = Instance(u"rsx_channel", u"0 1");
  IPluginInstanceDa* handle = InstElem::NewHandle(&channel);
  EXPECT_EQ(handle->GetEntity(), container_->FindEntity(u"rsx_channel"));
  // The handle leads back to the very element it was made for, which is how a reference in a value
  // finds its instance again.
  EXPECT_EQ(handle->GetElement(), static_cast<void*>(&channel));
  // The one handle raises the count from 1 to 2, and its release has to bring it back, or the
  // host's entity would stay referenced.
  EXPECT_EQ(ExtraReferences(u"rsx_channel"), 2u);
  handle->Release();
  EXPECT_EQ(ExtraReferences(u"rsx_channel"), 1u);
  EXPECT_EQ(CodeOf([&] { InstElem::NewHandle(nullptr); }), eErrInvalidInstance);
}

}  // namespace
}  // namespace rsx_1_0::test
