// The bulk interfaces with this format's adapters. QueryInterface refuses
// both factories (the adapters do not offer bulk transfer), so a host never
// gets them that way; the driver object's five interface tables lie in a
// fixed order, though, so this host reaches the three bulk interfaces at
// their places and checks what they answer when called directly: the
// mapping of channel names (each channel used once, names compared with
// case), the refusals, and no chunk stream from this format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/DriverTest.h"
#include "host/ValueHelpers.h"

namespace psm::e2e {
namespace {

using namespace DataCache;
using DataCache::plugin::IBulkChunkStream;
using DataCache::plugin::IBulkChunkStreamFactory;
using DataCache::plugin::IBulkPreLoadEvent;
using DataCache::plugin::IBulkPreLoadEventFactory;
using DataCache::plugin::IInfo;
using host::OwnedValue;

// One group whose channels are named a, b, b; a second group with one
// channel.
const std::string kDuplicateNames = PsmText({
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
    "Channels|3|||",
    "Samples|1|1|1|",
    "Date|2024/03/05|2024/03/05|2024/03/05|",
    "Time|14:07:09.250|14:07:09.250|14:07:09.250|",
    "X_Dimension|Time|Time|Time|",
    "X0|0|0|0|",
    "Delta_X|1|1|1|",
    "***End_of_Header***",
    "X_Value|a|b|b|Comment",
    "0|1|2|3|G",
    "",
    "Channels|1|",
    "Samples|1|",
    "Date|2024/03/05|",
    "Time|14:07:09.250|",
    "X_Dimension|Time|",
    "X0|0|",
    "Delta_X|1|",
    "***End_of_Header***",
    "X_Value|c|Comment",
    "0|4|H",
});

class DriverBulk : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    const std::string path = scratch_.File("names.psm");
    WriteBytes(path, kDuplicateNames);
    Connect(OpenParameters(path, true));
  }

  // The interface table at `place` (0 IInterface, 1 IInfo, 2 the chunk
  // stream factory, 3 the pre-load event, 4 its factory).
  template <class T>
  T* At(int place) {
    return reinterpret_cast<T*>(reinterpret_cast<void**>(&Driver()) + place);
  }

  Outcome Stream(IPluginInstanceDa* group, const AttributeValueDa& names,
                 IBulkChunkStream** stream) {
    return OutcomeOf(
        [&] { *stream = At<IBulkChunkStreamFactory>(2)->CreateChunkStream(group, names); });
  }

  Outcome Preload(const AttributeValueDa& groups, int slot, bool* answer) {
    IBulkPreLoadEvent* event = At<IBulkPreLoadEvent>(3);
    return OutcomeOf([&] {
      *answer = slot == 3   ? event->NeedsPreload(groups)
                : slot == 5 ? event->NeedsPreload2(groups)
                            : event->NeedsPreload3(groups);
    });
  }
};

TEST_F(DriverBulk, FactoriesAreRefusedAndTheTablesLieInTheirOrder) {
  for (const GUID& iid : {IID_IBulkChunkStreamFactory, IID_IBulkPreLoadEventFactory}) {
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(E_NOINTERFACE, Driver().QueryInterface(iid, &out));
    EXPECT_EQ(nullptr, out);
  }
  void* info = nullptr;
  ASSERT_EQ(S_OK, Driver().QueryInterface(IID_IInfo, &info));
  EXPECT_EQ(static_cast<void*>(At<IInfo>(1)), info);
  static_cast<IInfo*>(info)->Release();
  // Every table shares the one count.
  EXPECT_EQ(2u, At<IBulkChunkStreamFactory>(2)->AddRef());
  EXPECT_EQ(3u, At<IBulkPreLoadEvent>(3)->AddRef());
  EXPECT_EQ(4u, At<IBulkPreLoadEventFactory>(4)->AddRef());
  EXPECT_EQ(3u, At<IBulkPreLoadEventFactory>(4)->Release());
  EXPECT_EQ(2u, At<IBulkPreLoadEvent>(3)->Release());
  EXPECT_EQ(1u, At<IBulkChunkStreamFactory>(2)->Release());
  // QueryInterface through a bulk table is the driver's.
  void* driver = nullptr;
  ASSERT_EQ(S_OK, At<IBulkPreLoadEvent>(3)->QueryInterface(IID_IInterface, &driver));
  EXPECT_EQ(static_cast<void*>(&Driver()), driver);
  static_cast<IUnknownDa*>(driver)->Release();
}

TEST_F(DriverBulk, ChannelNamesMapToUnusedChannelsOfTheGroup) {
  const std::vector<Handle> groups = Instances(u"rsx_channelgroup");
  ASSERT_EQ(2u, groups.size());
  const Handle channel = Instances(u"rsx_channel").at(0);
  struct Case {
    const char* name;
    std::vector<std::u16string> names;
    Outcome outcome;  // no failure: the names mapped, and no stream comes
  };
  const Case cases[] = {
      {"b a b", {u"b", u"a", u"b"}, Outcome::None()},
      {"a", {u"a"}, Outcome::None()},
      {"b b", {u"b", u"b"}, Outcome::None()},
      {"b b b", {u"b", u"b", u"b"}, Outcome::Code(21)},
      {"a a", {u"a", u"a"}, Outcome::Code(21)},
      {"A", {u"A"}, Outcome::Code(21)},
      {"c of the other group", {u"c"}, Outcome::Code(21)},
      {"empty name", {u""}, Outcome::Code(21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedValue names(Services(), host::MakeStrings(Services(), c.names));
    IBulkChunkStream* stream = reinterpret_cast<IBulkChunkStream*>(0x1234);
    EXPECT_EQ(c.outcome, Stream(groups[0].get(), names.Get(), &stream));
    if (c.outcome == Outcome::None()) {
      EXPECT_EQ(nullptr, stream);
    }
  }
  // The second group has its own channels.
  OwnedValue c(Services(), host::MakeStrings(Services(), {u"c"}));
  IBulkChunkStream* stream = nullptr;
  EXPECT_EQ(Outcome::None(), Stream(groups[1].get(), c.Get(), &stream));
  EXPECT_EQ(nullptr, stream);

  // Names that are not texts, and handles that are not groups.
  OwnedValue noNames(Services(), host::MakeStrings(Services(), std::vector<std::u16string>{}));
  OwnedValue numbers(Services(), host::MakeLongs(Services(), {1}));
  OwnedValue a(Services(), host::MakeStrings(Services(), {u"a"}));
  EXPECT_EQ(Outcome::Code(65), Stream(groups[0].get(), noNames.Get(), &stream));
  EXPECT_EQ(Outcome::Code(65), Stream(groups[0].get(), numbers.Get(), &stream));
  EXPECT_EQ(Outcome::Code(65), Stream(groups[0].get(), AttributeValueDa{}, &stream));
  EXPECT_EQ(Outcome::Code(21), Stream(channel.get(), a.Get(), &stream));
  EXPECT_EQ(Outcome::Code(21), Stream(nullptr, a.Get(), &stream));
}

TEST_F(DriverBulk, NoGroupOfThisFormatWantsPreloading) {
  const std::vector<Handle> groups = Instances(u"rsx_channelgroup");
  const Handle channel = Instances(u"rsx_channel").at(0);
  OwnedValue both(Services(), Ids(groups));
  OwnedValue withChannel(Services(), Ids({groups[0], channel}));
  OwnedValue withNull(Services(), host::MakeIds(Services(), {groups[0].get(), nullptr}));
  OwnedValue empty(Services(), Ids({}));
  OwnedValue texts(Services(), host::MakeStrings(Services(), {u"0"}));
  for (int slot : {3, 5, 6}) {
    SCOPED_TRACE(slot);
    bool answer = true;
    EXPECT_EQ(Outcome::None(), Preload(both.Get(), slot, &answer));
    EXPECT_FALSE(answer);
    EXPECT_EQ(Outcome::Code(21), Preload(withChannel.Get(), slot, &answer));
    EXPECT_EQ(Outcome::Code(21), Preload(withNull.Get(), slot, &answer));
    EXPECT_EQ(Outcome::Code(21), Preload(empty.Get(), slot, &answer));
    EXPECT_EQ(Outcome::Code(21), Preload(texts.Get(), slot, &answer));
  }
  EXPECT_EQ(0u, At<IBulkPreLoadEvent>(3)->Reserved4());
}

TEST_F(DriverBulk, ThePreLoadEventIsTheDriversOwn) {
  IBulkPreLoadEvent* event = At<IBulkPreLoadEventFactory>(4)->GetPreLoadEvent();
  EXPECT_EQ(At<IBulkPreLoadEvent>(3), event);
  EXPECT_EQ(1u, event->Release()) << "GetPreLoadEvent added one reference";
}

}  // namespace
}  // namespace psm::e2e
