// The commit walk of Save: groups and channels created in the adapters in
// the order of their positions, final ids, values handed over, and what
// becomes of instances that get no position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "plugins/util/rsx_1_0_plugin/support/Failures.h"
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"

namespace rsx_1_0::test {
namespace {

using namespace DataCache;
using hx::dsc::WString;
using Ids = std::vector<std::u16string>;
using TextList = std::vector<std::u16string>;

class CommitWalk : public FrameworkTest {
 protected:
  // A model that creates a new file: no root until the host makes one.
  void NewFile(const std::function<void(FakeRoot&)>& configure = {}) {
    // The false leaves the model without a root, which is why the parameters are set before
    // CreateModel runs.
    NewModel(configure, false);
    Model().SetParameters(WString(u"<model>") + kModelAddress + u"</model>");
    Model().CreateModel(container_);
  }

  // The name waits in the new instance until the save; the adapters record it when asked to create
  // a group or channel, which lets the tests check the order.
  InstElem& Named(const char16_t* entity, const char16_t* name) {
    InstElem& instance = Create(entity);
    Write(instance, u"name", Texts({name}));
    return instance;
  }

  // A channel with its local column, submatrix and, when given, values.
  struct Column {
    InstElem* channel;
    InstElem* column;
    InstElem* submatrix;
    InstElem* values;
  };
  // A null dataType leaves the channel without the datatype attribute, and a null sequence leaves
  // the column without a value sequence. The number of rows comes from the count of values, even
  // when no sequence takes them.
  Column NewChannel(const char16_t* name, const char16_t* dataType, const char16_t* sequence,
                    const AttributeValue& values) {
    // Braces evaluate their elements from left to right, so the provisional ids are handed out in
    // the order channel, column, submatrix, sequence. A test below relies on these numbers.
    Column c{&Named(u"rsx_channel", name), &Create(u"localcolumn"), &Create(u"submatrix"),
             sequence ? &Create(sequence) : nullptr};
    if (dataType) Write(*c.channel, u"datatype", Texts({dataType}));
    WriteRefs(*c.channel, u"local_columns", {c.column});
    Write(*c.column, u"sequence_representation", Texts({u"explicit"}));
    WriteRefs(*c.column, u"submatrix", {c.submatrix});
    // Closes the circle: the channel refers to its column, and the column refers back to the
    // channel.
    WriteRefs(*c.column, u"measurement_quantity", {c.channel});
    Write(*c.submatrix, u"number_of_rows", Longs({values.GetCount()}));
    if (c.values) {
      Write(*c.values, u"values", values);
      WriteRefs(*c.column, u"values", {c.values});
    }
    return c;
  }
};

TEST_F(CommitWalk, AHostCreatedFileReachesTheAdaptersWithFinalIds) {
  NewFile();
  InstElem& root = Named(u"rsx_root", u"measurement");
  Write(root, u"description", Texts({u"a new file"}));
  InstElem& g0 = Named(u"rsx_channelgroup", u"first");
  InstElem& g1 = Named(u"rsx_channelgroup", u"second");
  WriteRefs(root, u"channelgroups", {&g0, &g1});

  const Column volts =
      NewChannel(u"volts", u"DT_DOUBLE", u"double_sequence", Doubles({1.5, 2.5, 3.5}));
  Write(*volts.channel, u"unit_string", Texts({u"V"}));
  volts.channel->SetInstanceAttribute(InstanceAttributeRecord(WString(u"gain"), Doubles({2})));
  Write(*volts.column, u"flags", Shorts({1, 1, 0}));
  const Column counts =
      NewChannel(u"counts", u"DT_SHORT", u"short_sequence", Shorts({10, -20, 30}));
  const Column labels =
      NewChannel(u"labels", u"DT_STRING", u"string_sequence", Texts({u"a", u"b"}));
  // Values given by a start and an increment, without a value sequence.
  const Column time = NewChannel(u"time", u"DT_DOUBLE", nullptr, Doubles({}));
  // These writes replace the "explicit" and the row count of 0 that NewChannel put there for the
  // empty value list.
  Write(*time.column, u"sequence_representation", Texts({u"implicit_linear"}));
  Write(*time.column, u"generation_parameters", Doubles({0.0, 0.25}));
  Write(*time.submatrix, u"number_of_rows", Longs({4}));
  // The order in these lists decides the positions, not the order of creation: volts becomes "0
  // 0", counts "0 1", labels "1 0" and time "1 1".
  WriteRefs(g0, u"channels", {volts.channel, counts.channel});
  WriteRefs(g1, u"channels", {labels.channel, time.channel});

  Model().Save();
  EXPECT_EQ(root_->saves, 1);

  // Groups and channels, created in the order of their positions.
  EXPECT_EQ(root_->created, (TextList{u"first", u"second"}));
  ASSERT_EQ(root_->groups.size(), 2u);
  using Created = std::vector<std::pair<std::u16string, uint32_t>>;
  // The text in the datatype attribute arrives as the type number the group is asked to create the
  // channel with.
  EXPECT_EQ(root_->Group(0).created, (Created{{u"volts", DT_DOUBLE}, {u"counts", DT_SHORT}}));
  EXPECT_EQ(root_->Group(1).created, (Created{{u"labels", DT_STRING}, {u"time", DT_DOUBLE}}));

  // Every value reached its adapter.
  EXPECT_EQ(TextsOf(root_->attributes[u"name"]), TextList{u"measurement"});
  EXPECT_EQ(TextsOf(root_->attributes[u"description"]), TextList{u"a new file"});
  EXPECT_EQ(TextsOf(root_->Group(1).attributes[u"name"]), TextList{u"second"});
  FakeChannel& voltsData = root_->Group(0).Channel(0);
  EXPECT_EQ(ElementsOf<double>(voltsData.values), (std::vector<double>{1.5, 2.5, 3.5}));
  EXPECT_EQ(ElementsOf<int16_t>(voltsData.flags), (std::vector<int16_t>{1, 1, 0}));
  EXPECT_EQ(TextsOf(voltsData.attributes[u"unit_string"]), TextList{u"V"});
  EXPECT_EQ(TextsOf(voltsData.attributes[u"datatype"]), TextList{u"DT_DOUBLE"});
  ASSERT_EQ(voltsData.instanceAttributeWrites.size(), 1u);
  EXPECT_EQ(voltsData.instanceAttributeWrites[0].name, u"gain");
  ASSERT_EQ(voltsData.submatrixWrites.size(), 1u);
  // The 3 is the row count NewChannel took from the three values of volts.
  EXPECT_EQ(ElementsOf<int32_t>(voltsData.submatrixWrites[0].value), std::vector<int32_t>{3});
  EXPECT_EQ(ElementsOf<int16_t>(root_->Group(0).Channel(1).values),
            (std::vector<int16_t>{10, -20, 30}));
  EXPECT_EQ(TextsOf(root_->Group(1).Channel(0).values), (TextList{u"a", u"b"}));
  // The walk writes the implicit values out: start 0.0, increment 0.25 and 4 rows give 0.0, 0.25,
  // 0.5 and 0.75.
  EXPECT_EQ(ElementsOf<double>(root_->Group(1).Channel(1).values),
            (std::vector<double>{0.0, 0.25, 0.5, 0.75}));

  // The values went before the channel's attributes, those before the
  // group's and the root's.
  EXPECT_LT(voltsData.valueWrites.front().order, voltsData.attributeWrites.front().order);
  EXPECT_LT(voltsData.attributeWrites.back().order, root_->Group(0).attributeWrites.front().order);
  EXPECT_LT(root_->Group(1).attributeWrites.back().order, root_->attributeWrites.front().order);

  // Final ids, and the elements answer from the adapters now.
  const std::vector<std::pair<InstElem*, std::u16string>> ids = {
      {&root, u"0"},
      {&g0, u"0"},
      {&g1, u"1"},
      {volts.channel, u"0 0"},
      {volts.column, u"0 0"},
      {volts.submatrix, u"0 0"},
      {volts.values, u"0 0"},
      {counts.channel, u"0 1"},
      {counts.values, u"0 1"},
      {labels.channel, u"1 0"},
      {labels.submatrix, u"1 0"},
      {time.channel, u"1 1"},
      {time.column, u"1 1"},
  };
  // The column, submatrix and sequence take the position of their channel, so one id such as "0 0"
  // occurs in several entities.
  for (const auto& [instance, id] : ids) {
    EXPECT_EQ(IdOf(*instance), id);
    EXPECT_TRUE(instance->IsAlive());
  }
  // The lookup has to find the same element under its final id, not a second one made for that
  // position.
  EXPECT_EQ(Model().FindByKey(u"<rsx_channel>1 1</rsx_channel>"), time.channel);
  EXPECT_EQ(ReadIds(root, u"channelgroups"), (Ids{u"0", u"1"}));
  EXPECT_EQ(ReadIds(g1, u"channels"), (Ids{u"1 0", u"1 1"}));
  EXPECT_EQ(TextsOf(Read(*time.channel, u"datatype")), TextList{u"DT_DOUBLE"});
  // The column was implicit_linear before the save. Since its values were written out one by one,
  // the channel now reports them as explicit.
  EXPECT_EQ(TextsOf(Read(*time.column, u"sequence_representation")), TextList{u"explicit"});
  // The new double_sequence of the implicit column is the channel's.
  EXPECT_EQ(ReadIds(*time.column, u"values"), Ids{u"1 1"});
  // Position 2 with a count of 2 selects the second and third of the four values written out.
  EXPECT_EQ(ElementsOf<double>(Read(Instance(u"double_sequence", u"1 1"), u"values", 2, 2)),
            (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(Count(*volts.submatrix, u"number_of_rows"), 1u);
  EXPECT_EQ(ElementsOf<int32_t>(Read(*volts.submatrix, u"number_of_rows")),
            std::vector<int32_t>{3});

  // A second save finds everything in place.
  Model().Save();
  // Two groups and two channels in the first group, as after the first save: instances with a
  // final id must not be created again.
  EXPECT_EQ(root_->created.size(), 2u);
  EXPECT_EQ(root_->Group(0).created.size(), 2u);
  EXPECT_EQ(root_->saves, 2);
}

TEST_F(CommitWalk, AGroupAddedToAWritableFileGetsTheNextPosition) {
  NewModel([](FakeRoot& root) {
    root.AddGroup(u"g0").AddChannel(u"a", DT_DOUBLE);
    root.AddGroup(u"g1");
  });
  InstElem& group = Named(u"rsx_channelgroup", u"third");
  const Column x = NewChannel(u"x", u"DT_DOUBLE", u"double_sequence", Doubles({1}));
  const Column y = NewChannel(u"y", u"DT_LONG", u"long_sequence", Longs({2, 3}));
  WriteRefs(group, u"channels", {x.channel, y.channel});
  // The root already lists two groups, so position 3 appends the new one. As the third entry it
  // gets the index 2.
  WriteRefs(Instance(u"rsx_root", u"0"), u"channelgroups", {&group}, 3);
  Model().Save();

  // The list holds what the walk asked the root to create; the groups set up through AddGroup do
  // not appear in it.
  EXPECT_EQ(root_->created, TextList{u"third"});
  using Created = std::vector<std::pair<std::u16string, uint32_t>>;
  EXPECT_EQ(root_->Group(2).created, (Created{{u"x", DT_DOUBLE}, {u"y", DT_LONG}}));
  EXPECT_TRUE(root_->Group(0).created.empty());
  EXPECT_EQ(IdOf(group), u"2");
  // Channel ids start with the new index of their group, so the group must have its position
  // before its channels get theirs.
  EXPECT_EQ(IdOf(*x.channel), u"2 0");
  EXPECT_EQ(IdOf(*y.channel), u"2 1");
  EXPECT_EQ(ElementsOf<int32_t>(root_->Group(2).Channel(1).values), (std::vector<int32_t>{2, 3}));
  // The file's own instances keep their ids.
  EXPECT_EQ(IdOf(Instance(u"rsx_channel", u"0 0")), u"0 0");
  EXPECT_EQ(IdOf(Instance(u"rsx_channelgroup", u"1")), u"1");
}

TEST_F(CommitWalk, AChannelAddedToAGroupOfTheFileIsCreatedThere) {
  NewModel([](FakeRoot& root) {
    FakeGroup& group = root.AddGroup(u"g0");
    group.name = WString(u"g0");
    group.AddChannel(u"a", DT_DOUBLE).values = Doubles({1});
  });
  InstElem& group = Instance(u"rsx_channelgroup", u"0");
  const Column added = NewChannel(u"added", u"DT_FLOAT", u"float_sequence", Floats({0.5f}));
  // Position 2 is right behind the one channel the group has, which keeps "0 0" in the list and
  // makes the new channel "0 1".
  WriteRefs(group, u"channels", {added.channel}, 2);
  Model().Save();
  EXPECT_TRUE(root_->created.empty());
  using Created = std::vector<std::pair<std::u16string, uint32_t>>;
  EXPECT_EQ(root_->Group(0).created, (Created{{u"added", DT_FLOAT}}));
  EXPECT_EQ(IdOf(*added.channel), u"0 1");
  EXPECT_EQ(IdOf(*added.values), u"0 1");
  EXPECT_EQ(ElementsOf<float>(root_->Group(0).Channel(1).values), std::vector<float>{0.5f});
  // The group wrote its copy back and answers from the adapter again.
  EXPECT_EQ(TextsOf(root_->Group(0).attributes[u"name"]), TextList{u"g0"});
  EXPECT_EQ(ReadIds(group, u"channels"), (Ids{u"0 0", u"0 1"}));
  // The channel that was there before keeps its value although its group went through the walk.
  EXPECT_EQ(ElementsOf<double>(root_->Group(0).Channel(0).values), std::vector<double>{1});
}

TEST_F(CommitWalk, AChannelWithoutDatatypeStopsTheWalkWhereItIs) {
  NewFile();
  InstElem& root = Create(u"rsx_root");
  InstElem& group = Named(u"rsx_channelgroup", u"g");
  WriteRefs(root, u"channelgroups", {&group});
  const Column first = NewChannel(u"first", u"DT_DOUBLE", u"double_sequence", Doubles({1}));
  // The null data type is the cause of the failure; everything else about this channel matches the
  // first one.
  const Column second = NewChannel(u"second", nullptr, u"double_sequence", Doubles({2}));
  WriteRefs(group, u"channels", {first.channel, second.channel});

  EXPECT_EQ(CodeOf([&] { Model().Save(); }), eErrInvalidArgument);
  // The exception leaves the walk before the root is asked to save.
  EXPECT_EQ(root_->saves, 0);
  // What was committed before stays committed.
  EXPECT_EQ(IdOf(*first.channel), u"0 0");
  EXPECT_EQ(ElementsOf<double>(root_->Group(0).Channel(0).values), std::vector<double>{1});
  // The provisional numbers count across entities: root 1, group 2, then channel, column,
  // submatrix and sequence of the first as 3 to 6, so the second channel is 7. It keeps that id
  // because the walk never got to give it a position.
  EXPECT_EQ(IdOf(*second.channel), u"#7");
  EXPECT_EQ(IdOf(group), u"#2");
  // The second channel fails before the group is asked to create it.
  EXPECT_EQ(root_->Group(0).created.size(), 1u);
}

TEST_F(CommitWalk, InstancesTheAdaptersRefuseToCreateDie) {
  NewFile([](FakeRoot& root) { root.refuseGroups = true; });
  InstElem& root = Create(u"rsx_root");
  InstElem& refused = Named(u"rsx_channelgroup", u"refused");
  WriteRefs(root, u"channelgroups", {&refused});
  const Column lost = NewChannel(u"lost", u"DT_DOUBLE", u"double_sequence", Doubles({1, 2}));
  WriteRefs(refused, u"channels", {lost.channel});
  // A refusal by the adapter is no error for the save: it completes, and only the instances
  // concerned are lost.
  Model().Save();

  // The fake root records the request even though it refuses it.
  EXPECT_EQ(root_->created, TextList{u"refused"});
  EXPECT_EQ(root_->saves, 1);
  EXPECT_EQ(IdOf(root), u"0");
  // Death passes down from the group to its channel and on to the column, submatrix and sequence,
  // none of which can get a position without the group.
  for (InstElem* dead : {&refused, lost.channel, lost.column, lost.submatrix, lost.values}) {
    EXPECT_FALSE(dead->IsAlive());
    // The same attribute serves for elements of every kind here, because a dead element has to
    // refuse before it looks at the attribute.
    EXPECT_EQ(CodeOf([&] { dead->GetValueCount(Attr(u"rsx_channel", u"name")); }),
              eErrInvalidInstance);
  }
  // Their references went with their caches.
  EXPECT_EQ(ExtraReferences(u"rsx_channel"), 1u);
  EXPECT_EQ(ExtraReferences(u"double_sequence"), 1u);
}

TEST_F(CommitWalk, AChannelTheGroupRefusesDiesWithItsColumn) {
  // The group belongs to the file and exists before the save, so the refusal hits the channel
  // alone.
  NewFile([](FakeRoot& root) { root.AddGroup(u"g").refuseChannels = true; });
  InstElem& root = Create(u"rsx_root");
  InstElem& group = Instance(u"rsx_channelgroup", u"0");
  WriteRefs(root, u"channelgroups", {&group});
  const Column refused = NewChannel(u"r", u"DT_DOUBLE", u"double_sequence", Doubles({1}));
  WriteRefs(group, u"channels", {refused.channel});
  Model().Save();
  using Created = std::vector<std::pair<std::u16string, uint32_t>>;
  EXPECT_EQ(root_->Group(0).created, (Created{{u"r", DT_DOUBLE}}));
  // The refusal goes down to what hangs on the channel but not up: the group stays alive at its
  // position.
  EXPECT_TRUE(group.IsAlive());
  EXPECT_EQ(IdOf(group), u"0");
  for (InstElem* dead : {refused.channel, refused.column, refused.submatrix, refused.values}) {
    EXPECT_FALSE(dead->IsAlive());
  }
}

}  // namespace
}  // namespace rsx_1_0::test
