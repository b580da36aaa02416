// The instance cache in front of every element of a writable file: its
// states, the switch of a root or group to cached mode, custom properties,
// and the commit in SetId.
#include <gtest/gtest.h>

#include <random>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/util/rsx_1_0_plugin/HandleValues.h"
#include "plugins/util/rsx_1_0_plugin/InstElemCache.h"
#include "plugins/util/rsx_1_0_plugin/support/Failures.h"
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"
#include "tests/support/ScratchFolder.h"

namespace rsx_1_0::test {
namespace {

using namespace DataCache;
using hx::dsc::WString;
using Ids = std::vector<std::u16string>;
using TextList = std::vector<std::u16string>;
namespace fs = std::filesystem;

// Positions matter here: the tests address a as "0 0", b as "0 1" and c as "1 0", following the
// order of the Add calls. They also rely on b being DT_SHORT and on g0 holding exactly two
// channels, so a group or channel added in the middle would shift what they check.
void TwoGroups(FakeRoot& root) {
  root.attributes[u"description"] = Texts({u"the file"});
  root.instanceAttributes.emplace_back(u"operator", Texts({u"me"}));
  FakeGroup& g0 = root.AddGroup(u"g0");
  g0.AddChannel(u"a", DT_DOUBLE).values = Doubles({1, 2, 3});
  g0.AddChannel(u"b", DT_SHORT).values = Shorts({4, 5});
  root.AddGroup(u"g1").AddChannel(u"c", DT_DOUBLE).values = Doubles({6});
}

// The result is false in two cases: the element is not the cache wrapper for Kind, or it is but
// has left cached mode. A wrong Kind would therefore let an EXPECT_FALSE pass without testing
// anything.
template <class Kind>
bool IsCached(InstElem& element) {
  auto* wrapped = dynamic_cast<InstElemCache<Kind, AttributeCache>*>(&element);
  return wrapped && wrapped->IsCached();
}

using InstanceCache = FrameworkTest;

TEST_F(InstanceCache, CreatedInstancesHoldTheirValuesUntilTheirCommit) {
  NewModel(TwoGroups);
  InstElem& channel = Create(u"rsx_channel");
  EXPECT_TRUE(IsCached<I_rsx_channel>(channel));
  Write(channel, u"name", Texts({u"new"}));
  Write(channel, u"unit_string", Texts({u"V", u"W"}));
  // Positions count from 1, so writing X at 3 appends it to V and W. The read below starts at 2
  // and asks for more than is held; it yields just W and X instead of failing.
  Write(channel, u"unit_string", Texts({u"X"}), 3);
  EXPECT_EQ(Count(channel, u"unit_string"), 3u);
  EXPECT_EQ(TextsOf(Read(channel, u"unit_string", 2, 5)), (TextList{u"W", u"X"}));
  EXPECT_EQ(Count(channel, u"datatype"), 0u);  // nothing written: nothing held
  // Shrinking keeps the front of the list: of V, W, X only V is left, and that is what the commit
  // later delivers.
  channel.ResizeValues(Attr(u"rsx_channel", u"unit_string"), 1);
  EXPECT_EQ(Count(channel, u"unit_string"), 1u);
  InstanceAttributeRecord gain(WString(u"gain"), Doubles({2}));
  channel.SetInstanceAttribute(gain);
  // Channel(1) of group 0 is the target of the later commit. It must not see any write while the
  // element is still cached.
  EXPECT_TRUE(root_->Group(0).Channel(1).attributeWrites.empty());

  // The commit at the position 0 1 hands everything to that channel.
  channel.SetId(u"0 1");
  FakeChannel& adapter = root_->Group(0).Channel(1);
  // One write per attribute held, not per call: unit_string was written twice and resized but
  // arrives once, together with name. The datatype was never set and is not sent. The custom
  // property is counted in a list of its own.
  ASSERT_EQ(adapter.attributeWrites.size(), 2u);
  EXPECT_EQ(TextsOf(adapter.attributes[u"name"]), TextList{u"new"});
  EXPECT_EQ(TextsOf(adapter.attributes[u"unit_string"]), TextList{u"V"});
  ASSERT_EQ(adapter.instanceAttributeWrites.size(), 1u);
  EXPECT_EQ(adapter.instanceAttributeWrites[0].name, u"gain");
  EXPECT_FALSE(IsCached<I_rsx_channel>(channel));
  // After the commit a lookup by position must return this very element, otherwise two objects
  // would stand for the same channel.
  EXPECT_EQ(&Instance(u"rsx_channel", u"0 1"), &channel);

  // From now on the element is the adapter's at its position.
  EXPECT_EQ(TextsOf(Read(channel, u"name")), TextList{u"new"});
  // The same attribute had no values before the commit. Now the answer comes from channel b, which
  // has short values.
  EXPECT_EQ(TextsOf(Read(channel, u"datatype")), TextList{u"DT_SHORT"});
  Write(channel, u"unit_string", Texts({u"A"}));
  // The two writes of the commit plus this one, which went straight through without being held.
  EXPECT_EQ(adapter.attributeWrites.size(), 3u);
  EXPECT_TRUE(channel.IsAlive());
}

TEST_F(InstanceCache, AnEmptyIdKillsAnInstanceAndDropsWhatItHeld) {
  NewModel(TwoGroups);
  struct Kill {
    const char16_t* entity;
    bool created;
  };
  // The first pass kills an element in cached mode, the second one backed by the adapter. Both
  // must end up dead in the same way.
  for (const Kill& k : {Kill{u"rsx_channel", true}, Kill{u"rsx_channel", false}}) {
    InstElem& channel = k.created ? Create(k.entity) : Instance(k.entity, u"0 0");
    // Gives the cache a reference to a group, so that the count after the loop can show whether
    // killing the element released it.
    if (k.created) WriteRefs(channel, u"group", {&Instance(u"rsx_channelgroup", u"1")});
    channel.SetId(u"");
    EXPECT_FALSE(channel.IsAlive());
    IAttributeDa* name = Attr(u"rsx_channel", u"name");
    const std::vector<std::function<void()>> guarded = {
        [&] { Read(channel, u"name"); },
        [&] { channel.GetValueCount(name); },
        [&] { Write(channel, u"name", Texts({u"x"})); },
        [&] { channel.ResizeValues(name, 0); },
        [&] {
          // The list is empty on purpose: the call must fail because the instance is dead, even
          // with nothing to read.
          ValueRequestList requests;
          channel.GetValuesBatch(requests);
        },
    };
    for (const auto& operation : guarded) EXPECT_EQ(CodeOf(operation), eErrInvalidInstance);
    // The references of the dropped cache are gone (checked at the end).
  }
  // 1 is the count when no cache holds a group. A reference left behind by the killed channel
  // would make it 2.
  EXPECT_EQ(ExtraReferences(u"rsx_channelgroup"), 1u);
}

TEST_F(InstanceCache, InstancesOfAWritableFileAnswerFromTheAdapter) {
  NewModel(TwoGroups);
  InstElem& channel = Instance(u"rsx_channel", u"0 0");
  EXPECT_FALSE(IsCached<I_rsx_channel>(channel));
  EXPECT_EQ(TextsOf(Read(channel, u"name")), TextList{u"a"});
  Write(channel, u"unit_string", Texts({u"V"}));
  EXPECT_EQ(root_->Group(0).Channel(0).attributeWrites.size(), 1u);
  EXPECT_FALSE(IsCached<I_rsx_channel>(channel));
  // A relation of a channel does not switch it.
  WriteRefs(channel, u"group", {&Instance(u"rsx_channelgroup", u"1")});
  EXPECT_FALSE(IsCached<I_rsx_channel>(channel));
  // A new position keeps it adapter-backed.
  channel.SetId(u"1 0");
  // For an element that is not cached, SetId only moves it: it now reads c from group 1 instead of
  // a, and there are no held values to commit.
  EXPECT_EQ(TextsOf(Read(channel, u"name")), TextList{u"c"});
  EXPECT_TRUE(channel.IsAlive());
}

TEST_F(InstanceCache, ChangingTheGroupsOfARootSwitchesItToACompleteCopy) {
  NewModel(TwoGroups);
  InstElem& root = Instance(u"rsx_root", u"0");
  // Another relation of the root does not switch it.
  WriteRefs(root, u"registercomments", {});
  EXPECT_FALSE(IsCached<I_rsx_root>(root));

  InstElem& group = Create(u"rsx_channelgroup");
  // Start position 3 appends behind the two groups of the file. To do so the root must first take
  // over its existing list, which is why the ids below begin with 0 and 1.
  WriteRefs(root, u"channelgroups", {&group}, 3);
  EXPECT_TRUE(IsCached<I_rsx_root>(root));
  EXPECT_EQ(ReadIds(root, u"channelgroups"), (Ids{u"0", u"1", u"#1"}));
  EXPECT_EQ(TextsOf(Read(root, u"name")), TextList{u"fake root"});
  EXPECT_EQ(TextsOf(Read(root, u"description")), TextList{u"the file"});
  InstanceAttributeList records;
  root.GetInstanceAttributes(records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name(), WString(u"operator"));
  // Switching to the copy only reads from the adapter. The changed group list stays in the cache.
  EXPECT_TRUE(root_->attributeWrites.empty());
  // The two file groups and the new one, each held once.
  EXPECT_EQ(ExtraReferences(u"rsx_channelgroup"), 1u + 3u);

  InstElem& g0 = Instance(u"rsx_channelgroup", u"0");
  InstElem& channel = Create(u"rsx_channel");
  WriteRefs(g0, u"channels", {&channel}, 3);
  EXPECT_TRUE(IsCached<I_rsx_channelgroup>(g0));
  // The new channel is #2 although it is the first channel created: the numbering of uncommitted
  // instances continues across entities, and the group above took #1.
  EXPECT_EQ(ReadIds(g0, u"channels"), (Ids{u"0 0", u"0 1", u"#2"}));
  // The copy also covers the relation back to the root, not just the attribute that caused the
  // switch.
  EXPECT_EQ(ReadIds(g0, u"root"), Ids{u"0"});
  EXPECT_EQ(TextsOf(Read(g0, u"name")), TextList{u"g0"});
}

TEST_F(InstanceCache, CustomPropertiesOfCachedInstances) {
  NewModel(TwoGroups);
  InstElem& group = Create(u"rsx_channelgroup");
  InstanceAttributeList list;
  list.emplace_back(WString(u"unit"), Texts({u"V"}));
  list.emplace_back(WString(u"gain"), Doubles({1}));
  group.SetInstanceAttributes(list);
  // Names match without regard to case, so GAIN replaces gain at its old place and brings its own
  // spelling, while offset is new and goes to the end.
  group.SetInstanceAttribute(InstanceAttributeRecord(WString(u"GAIN"), Doubles({2})));
  group.SetInstanceAttribute(InstanceAttributeRecord(WString(u"offset"), Doubles({3})));
  group.SetInstanceAttributes(InstanceAttributeList());  // empty: nothing changes

  // Fetches the list anew on each call, so the order and spelling are checked as the cache holds
  // them at that moment.
  auto names = [&] {
    InstanceAttributeList held;
    group.GetInstanceAttributes(held);
    std::vector<std::u16string> out;
    for (const auto& record : held) out.emplace_back(record.Name().View());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"unit", u"GAIN", u"offset"}));
  group.DeleteInstanceAttribute(u"Unit");
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"GAIN", u"offset"}));
  const Failure missing = FailureOf([&] { group.DeleteInstanceAttribute(u"never"); });
  EXPECT_EQ(missing.code, eErrUnknownAttribute);
  // The whole text is compared, including its prefix, so any change to the message has to be
  // repeated here.
  EXPECT_EQ(missing.text,
            u"DaInstElemCache(247): ERROR(35): Custom property with name 'never' does not "
            u"exist and cannot be deleted!");

  // An instance of the file has no such operation.
  EXPECT_EQ(CodeOf([&] { Instance(u"rsx_channelgroup", u"0").DeleteInstanceAttribute(u"x"); }),
            eErrNotSupported);
}

// Hands out pointers into its own vector, which does not change after construction, so they stay
// valid as long as the supplier lives. A null pointer marks the end, also for an empty list.
class Supplier final : public IRequestSupplier {
 public:
  explicit Supplier(std::vector<ValueRequest> requests) : requests_(std::move(requests)) {}
  ValueRequest* NextRequest() override {
    return next_ < requests_.size() ? &requests_[next_++] : nullptr;
  }

 private:
  std::vector<ValueRequest> requests_;
  size_t next_ = 0;
};

TEST_F(InstanceCache, RequestsFromASupplierAndInBatches) {
  NewModel(TwoGroups);
  auto* channel =
      dynamic_cast<InstElemCache<I_rsx_channel, AttributeCache>*>(&Create(u"rsx_channel"));
  // Stops the test if the created element is not the cache wrapper, since the pointer is used
  // without further checks.
  ASSERT_NE(channel, nullptr);
  std::vector<ValueRequest> requests(2);
  requests[0].attribute = Attr(u"rsx_channel", u"name");
  requests[0].Value() = Texts({u"n"});
  requests[1].attribute = Attr(u"rsx_channel", u"unit_string");
  requests[1].Value() = Texts({u"u"});
  Supplier supplier(std::move(requests));
  channel->SetValuesFrom(supplier);

  ValueRequestList batch;
  // Asks in the opposite order to the writes, which shows that each answer is matched by attribute
  // and not by position.
  batch.emplace_back(1, kAll, Attr(u"rsx_channel", u"unit_string"));
  batch.emplace_back(1, kAll, Attr(u"rsx_channel", u"name"));
  channel->GetValuesBatch(batch);
  EXPECT_EQ(TextsOf(batch[0].Value()), TextList{u"u"});
  EXPECT_EQ(TextsOf(batch[1].Value()), TextList{u"n"});

  channel->SetId(u"");
  // A supplier without requests still has to fail, so the state of the instance counts before the
  // first request is fetched.
  Supplier empty({});
  EXPECT_EQ(CodeOf([&] { channel->SetValuesFrom(empty); }), eErrInvalidInstance);
}

// A channel that can keep the array the cache holds gets it instead of a
// copy; where the commit fails, the cache still holds the values for the
// next try.
TEST_F(InstanceCache, ACommitHandsTheHeldArrayToAChannelThatKeepsIt) {
  for (const bool keeps : {true, false}) {
    SCOPED_TRACE(keeps ? "kept" : "copied");
    NewModel([&](FakeRoot& root) {
      FakeChannel& channel = root.AddGroup(u"g").AddChannel(u"a", DT_DOUBLE);
      channel.keepsValues = keeps;
      // Set in both passes. In the keeping pass it is not cleared, so the commit can succeed only
      // if it hands over the array without an ordinary value write.
      channel.valueFailure = eErrNoMemory;
    });
    InstElem& sequence = Create(u"double_sequence");
    Write(sequence, u"values", Doubles({1.5, 2.5, 3.5}));
    FakeChannel& channel = root_->Group(0).Channel(0);
    if (!keeps) {
      EXPECT_EQ(CodeOf([&] { sequence.SetId(u"0 0"); }), eErrNoMemory);
      EXPECT_EQ(Count(sequence, u"values"), 3u);  // still the cache's
      EXPECT_EQ(ElementsOf<double>(Read(sequence, u"values", 1, 3)),
                (std::vector<double>{1.5, 2.5, 3.5}));
      // Lets the second SetId with the same position succeed. It works from the values still held,
      // with no new Write.
      channel.valueFailure = 0;
    }
    sequence.SetId(u"0 0");
    EXPECT_EQ(ElementsOf<double>(channel.values), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(channel.keptArrays.size(), keeps ? 1u : 0u);
    // In the copying pass there were two attempts but one entry, as the failed write is not
    // recorded.
    EXPECT_EQ(channel.valueWrites.size(), keeps ? 0u : 1u);
    if (keeps) {
      EXPECT_NE(channel.keptArrays[0], nullptr);
    }
    DropModel();
  }
}

// 600000 doubles held in the value cache store reach the channel in three
// writes of at most 262144 values.
class ChunkedCommit : public FrameworkTest {
 protected:
  // The model goes first, so that its cache file is released before the scratch folder is
  // destroyed together with the fixture.
  void TearDown() override {
    DropModel();
    FrameworkTest::TearDown();
  }
  psm::test::ScratchFolder scratch_{"framework_chunks"};
  // Initialised from scratch_, so it must stay declared after it.
  const fs::path folder_ = scratch_.Path();
};

TEST_F(ChunkedCommit, ValuesTheCacheCannotHandOverGoInChunks) {
  fs::create_directories(folder_);
  const std::u16string path = (folder_ / "big.psm").u16string();
  struct Case {
    bool external;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
  };
  // Starts count from 0 here. With the external store, 600000 splits into 262144 + 262144 + 75712,
  // the last chunk starting at 2 * 262144 = 524288. Without it the values go out in a single
  // write.
  const std::vector<Case> cases = {
      {true, {{0, 262144}, {262144, 262144}, {524288, 75712}}},
      {false, {{0, 600000}}},
  };
  std::vector<double> values(600000);
  // Multiples of 0.5 are exact in a double and differ at every index, so a swapped, repeated or
  // shifted chunk shows up in the plain comparison below.
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
  for (const Case& c : cases) {
    NewModel([&](FakeRoot& root) {
      root.cacheBesideFile = c.external;
      root.filePath = WString(std::u16string_view(path));
      root.AddGroup(u"g").AddChannel(u"big", DT_DOUBLE);
    });
    InstElem& sequence = Create(u"double_sequence");
    Write(sequence, u"values", Doubles(values));
    // The store sits next to the data file under its name plus a tilde, and appears only when the
    // root asks for it.
    EXPECT_EQ(fs::exists(path + u"~"), c.external);
    EXPECT_EQ(Count(sequence, u"values"), 600000u);
    sequence.SetId(u"0 0");

    const FakeChannel& channel = root_->Group(0).Channel(0);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const auto& write : channel.valueWrites) writes.emplace_back(write.start, write.count);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(ElementsOf<double>(channel.values), values);
    EXPECT_EQ(Count(sequence, u"values"), 600000u);  // now the channel's
    // Dropping the model must come before the last check, because the store file has to be gone
    // once the model is.
    DropModel();
    EXPECT_FALSE(fs::exists(path + u"~"));
  }
}

}  // namespace
}  // namespace rsx_1_0::test
