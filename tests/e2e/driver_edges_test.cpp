// The driver's edge cases through the loaded library: instance handles,
// instance lists with skip and max, capabilities and interfaces, operations
// before the model exists, deleting, keys, instance attributes by name,
// loading an instance into a buffer, failures part-way, a host model that
// lacks entities, the host setting, the model already registered, and the
// file names.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/DriverTest.h"
#include "host/InstanceBuffer.h"
#include "host/InstanceSource.h"
#include "host/RecordLists.h"
#include "host/RsxSchema.h"
#include "host/ValueHelpers.h"

namespace psm::e2e {
namespace {

using namespace DataCache;
using DataCache::plugin::IInfo;
using host::OwnedValue;

// Tests open this file read-only or work on a copy from CopyOfExample, so its contents stay fixed.
// The literal values, keys and counts in the tests below depend on them.
std::string WorkedExample() {
  return (ExamplesFolder() / "worked-example.psm").string();
}

// Base of the fixtures in this file. It adds the ways into the worked example and a key reader;
// the driver, the container and the scratch folder come from DriverTest.
class DriverEdges : public DriverTest {
 protected:
  // The worked example opened read-only, entities built.
  void OpenExample() { Connect(OpenParameters(WorkedExample(), true)); }

  // A copy of the worked example in the test's folder.
  std::string CopyOfExample() {
    const std::string path = scratch_.File("copy.psm");
    // The name of the copy is fixed, and a test may ask for it more than once: QueryCapability
    // enters kWritable and then kPlainPath in one run. Without overwrite_existing the second
    // copy_file would throw because the file is already there.
    std::filesystem::copy_file(WorkedExample(), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }

  // Keeps the order of the handles, so comparing the result with a list checks the order and
  // number of instances as well as their identity.
  std::vector<std::u16string> KeysOf(const std::vector<Handle>& handles) {
    std::vector<std::u16string> keys;
    for (const Handle& h : handles) keys.push_back(KeyOf(h.get()));
    return keys;
  }
};

// ---------------------------------------------------------------------------
// Instance handles

TEST_F(DriverEdges, InstanceHandlesAnswerAsTheHostExpects) {
  OpenExample();
  // The same list is fetched twice to get two handles, a and b, on one channel. The checks on
  // identity and tags below need such a pair.
  const std::vector<Handle> first = Instances(u"rsx_channel");
  const std::vector<Handle> again = Instances(u"rsx_channel");
  IPluginInstanceDa* a = first[0].get();
  IPluginInstanceDa* b = again[0].get();
  ASSERT_NE(a, b) << "every answer is a new handle";

  // Both identifiers must answer with the handle's own address and add one reference. Release then
  // returns 1, the reference held by the list, which shows that nothing else keeps the handle
  // alive.
  for (const GUID& iid : {IID_IPluginInstanceDa, IID_IUnknown}) {
    void* out = nullptr;
    ASSERT_EQ(S_OK, a->QueryInterface(iid, &out));
    EXPECT_EQ(static_cast<void*>(a), out);
    EXPECT_EQ(1u, a->Release());
  }
  // The output starts as a non-null marker, so the null check below proves that a refused request
  // clears it rather than leaving it as it was.
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(E_NOINTERFACE, a->QueryInterface(IID_IInterface, &out));
  EXPECT_EQ(nullptr, out);

  // The string starts with text in it: an empty result shows that GetText empties its output,
  // which an empty start could not show.
  WStringDa text(u"something");
  a->GetText(text);
  EXPECT_EQ(u"", text.View());
  WStringDa entityName;
  a->GetEntityName(entityName);
  EXPECT_EQ(u"rsx_channel", entityName.View());
  EXPECT_EQ(Entity(u"rsx_channel"), a->GetEntity());
  EXPECT_EQ(0u, a->ReservedValue());
  EXPECT_TRUE(Driver().IsInstanceValid(a));

  // Tags: the same instance is the same while either tag is 0.
  EXPECT_EQ(0u, a->GetTag());
  EXPECT_TRUE(a->IsSame(b));
  a->SetTag(7);
  EXPECT_EQ(7u, a->GetTag());
  EXPECT_TRUE(a->IsSame(b));
  // Now both tags are set, so they count: 7 against 8 makes the handles differ although the
  // channel is the same, and 7 against 7 makes them the same again.
  b->SetTag(8);
  EXPECT_FALSE(a->IsSame(b));
  b->SetTag(7);
  EXPECT_TRUE(a->IsSame(b));
  // This handle's tag was never set, so the tags cannot cause the difference here; the channel
  // itself does.
  EXPECT_FALSE(a->IsSame(first[1].get())) << "another instance";
  // The same position in another entity is another instance.
  const Handle column = Instances(u"localcolumn").at(0);
  EXPECT_FALSE(column->IsSame(again[0].get()));
}

// ---------------------------------------------------------------------------
// GetInstances

TEST_F(DriverEdges, GetInstancesSkipAndMax) {
  OpenExample();
  const std::u16string c0 = u"<rsx_channel>0 0</rsx_channel>";
  const std::u16string c1 = u"<rsx_channel>0 1</rsx_channel>";
  // One call and what it must leave behind. When written is false the output must stay untouched,
  // whether the call fails or simply has nothing to give. An empty failure stands for a normal
  // return.
  struct Case {
    int32_t skip;
    uint32_t max;
    bool written;
    std::vector<std::u16string> keys;
    Outcome failure;
  };
  // The failure text quotes the skip as given and the number of instances there are, which is 2
  // for the channels of the worked example.
  auto tooFar = [](const char16_t* skip) {
    return Outcome::Message(14, u"ToRSXDriver(281): ERROR(14): Should skip " +
                                    std::u16string(skip) + u" but only 2 available!");
  };
  // With two channels, a skip of 2 leaves nothing and is no error, while 3 is past the end and
  // raises 14. That holds for a max of 0 too, so the skip is checked even when nothing is wanted.
  // A max above what is left is cut down: skip 1 with max 5 gives one channel. 0x80000000 would
  // turn negative if it were read as a signed number, and must still mean all.
  const Case cases[] = {
      {0, 0xFFFFFFFFu, true, {c0, c1}, {}},  // all of them
      {0, 0x80000000u, true, {c0, c1}, {}},
      {0, 2, true, {c0, c1}, {}},
      {0, 1, true, {c0}, {}},
      {1, 1, true, {c1}, {}},
      {1, 5, true, {c1}, {}},
      {0, 0, false, {}, {}},
      {2, 0xFFFFFFFFu, false, {}, {}},
      {2, 1, false, {}, {}},
      {2, 0, false, {}, {}},
      {3, 1, false, {}, tooFar(u"3")},
      {3, 0, false, {}, tooFar(u"3")},
      {INT32_MAX, 1, false, {}, tooFar(u"2147483647")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "skip " << c.skip << " max " << c.max);
    // A marker that no answer of the driver would leave.
    AttributeValueDa out{nullptr, 0, DT_BLOB, 0};
    const Outcome outcome = OutcomeOf(
        [&] { Driver().GetInstances(Entity(u"rsx_channel"), nullptr, c.skip, c.max, out); });
    EXPECT_EQ(c.failure, outcome);
    if (!c.written) {
      EXPECT_EQ(DT_BLOB, out.type) << "out was touched";
      EXPECT_EQ(nullptr, out.data);
      EXPECT_EQ(0, out.count);
      continue;
    }
    // Takes charge of the array and the references in the answer, so they go back to the host even
    // when an assertion below ends the test early.
    const OwnedValue owned(Services(), out, OwnedValue::Handles::kReferenced);
    ASSERT_EQ(DT_ID, out.type);
    EXPECT_EQ(0u, out.flags) << "the reservation was not committed";
    std::vector<Handle> handles;
    // The references in the answer belong to owned. Each handle therefore shares the instance and
    // takes a reference of its own; adopting the pointer would release the same reference twice.
    for (IUnknownDa* p : host::ReadIds(out))
      handles.push_back(Handle::Share(static_cast<IPluginInstanceDa*>(p)));
    EXPECT_EQ(c.keys, KeysOf(handles));
  }
}

TEST_F(DriverEdges, GetInstancesRefusesANegativeSkip) {
  OpenExample();
  // INT32_MIN is included because it has no positive counterpart in 32 bits, so code that negates
  // the skip or subtracts from it would overflow there.
  for (int32_t skip : {-1, -2, INT32_MIN}) {
    SCOPED_TRACE(skip);
    AttributeValueDa out{nullptr, 0, DT_BLOB, 0};
    const Outcome outcome =
        OutcomeOf([&] { Driver().GetInstances(Entity(u"rsx_channel"), nullptr, skip, 1, out); });
    // Code 14 may arrive bare or inside a message, and both are accepted. The text is compared
    // only when there is one, and must then show the skip with its minus sign.
    EXPECT_EQ(14u, outcome.AnyCode()) << outcome;
    if (outcome.kind == Outcome::Kind::kMessage) {
      EXPECT_EQ(u"ToRSXDriver(281): ERROR(14): Should skip " + Wide(std::to_string(skip)) +
                    u" but only 2 available!",
                outcome.text);
    }
    // The marker type is still there, so a refused skip leaves the output alone, as a skip that is
    // too large does.
    EXPECT_EQ(DT_BLOB, out.type);
  }
}

// ---------------------------------------------------------------------------
// Capabilities and interfaces, in each state of a driver

enum class State { kNoModel, kReadOnly, kWritable, kPlainPath, kNewFile };

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// state added to the enum and forgotten here.
const char* NameOf(State s) {
  switch (s) {
    case State::kNoModel:
      return "no model";
    case State::kReadOnly:
      return "opened read-only";
    case State::kWritable:
      return "opened writable";
    case State::kPlainPath:
      return "opened by a plain path";
    case State::kNewFile:
      return "new file";
  }
  // Reached only with a value that is none of the enumerators.
  return "";
}

// Runs one check in several states of the driver. Enter brings a fresh driver into a state and
// Restart puts a fresh one in its place, so the two are called in turn, once each per round.
class DriverStates : public DriverEdges {
 protected:
  // Expects a driver that has not been opened, as SetUp or Restart leaves it. kNoModel does
  // nothing for that reason: the untouched driver is the state.
  void Enter(State state) {
    switch (state) {
      case State::kNoModel:
        break;
      case State::kReadOnly:
        OpenExample();
        break;
      case State::kWritable:
        Connect(OpenParameters(CopyOfExample(), false));
        break;
      case State::kPlainPath:
        Connect(Wide(CopyOfExample()));
        break;
      case State::kNewFile:
        Connect(CreateParameters(scratch_.File("new.psm")));
        break;
    }
  }

  // A count of 0 proves that the round gave back every reference it took on the driver. A
  // forgotten Release shows up here, next to the state that caused it, and not at the end of the
  // test.
  void Restart() {
    ASSERT_EQ(0u, ReleaseDriver());
    NewDriver();
  }
};

TEST_F(DriverStates, QueryCapability) {
  // Covers the low identifiers without a gap, then one well above them and the largest 32-bit
  // value, to show that unknown identifiers answer false.
  const std::vector<uint32_t> ids = {0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 0xFFFFFFFFu};
  for (State state :
       {State::kNoModel, State::kReadOnly, State::kWritable, State::kPlainPath, State::kNewFile}) {
    SCOPED_TRACE(NameOf(state));
    Enter(state);
    for (uint32_t id : ids) {
      // Only identifier 2 depends on the state: it is refused when the file is opened read-only
      // and granted otherwise, even before there is a model. The rest are fixed: 0, 1, 3, 4 and 6
      // are granted, while 5 and everything above 6 are not. A read-only driver thus grants 0, 1,
      // 3, 4 and 6.
      const bool expected = id == 2 ? state != State::kReadOnly : (id <= 6 && id != 2 && id != 5);
      EXPECT_EQ(expected, Driver().QueryCapability(id)) << "id " << id;
    }
    Restart();
  }
}

TEST_F(DriverStates, QueryInterfaceServesTheDriverAndInfoOnly) {
  const GUID unknown = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  struct Case {
    const char* name;
    GUID iid;
    bool served;
  };
  // Just two interfaces are served. IUnknown is refused here although an instance handle answers
  // it, so callers must ask the driver for IInterface instead.
  const Case cases[] = {
      {"IInterface", IID_IInterface, true},
      {"IInfo", IID_IInfo, true},
      {"IUnknown", IID_IUnknown, false},
      {"refused identifier", IID_Refused, false},
      {"IBulkChunkStreamFactory", IID_IBulkChunkStreamFactory, false},
      {"IBulkPreLoadEventFactory", IID_IBulkPreLoadEventFactory, false},
      {"IBulkChunkStream", IID_IBulkChunkStream, false},
      {"IPluginInstanceDa", IID_IPluginInstanceDa, false},
      {"ISettingsDa", IID_ISettingsDa, false},
      {"unknown", unknown, false},
  };
  for (State state : {State::kNoModel, State::kReadOnly, State::kNewFile}) {
    SCOPED_TRACE(NameOf(state));
    Enter(state);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      void* out = reinterpret_cast<void*>(0x1234);
      const HRESULT hr = Driver().QueryInterface(c.iid, &out);
      if (!c.served) {
        EXPECT_EQ(E_NOINTERFACE, hr);
        EXPECT_EQ(nullptr, out);
        continue;
      }
      ASSERT_EQ(S_OK, hr);
      ASSERT_NE(nullptr, out);
      // The answer is released through this pointer and not through the driver, to show that both
      // share one count. AddRef gives 3, the driver's Release 2, and the release through the
      // answer 1, also for IInfo, which has an address of its own.
      auto* unknownOut = static_cast<IUnknownDa*>(out);
      // One reference was added: the driver's count is 2 now.
      EXPECT_EQ(3u, Driver().AddRef());
      EXPECT_EQ(2u, Driver().Release());
      EXPECT_EQ(1u, unknownOut->Release());
      if (c.iid == IID_IInterface) {
        EXPECT_EQ(static_cast<void*>(&Driver()), out);
      } else {
        EXPECT_NE(static_cast<void*>(&Driver()), out) << "IInfo is a subobject of its own";
      }
    }
    Restart();
  }
}

// ---------------------------------------------------------------------------
// Operations before the model exists

TEST_F(DriverEdges, OperationsThatNeedTheModelRaise65BeforeIt) {
  // Connect is not called in this test, so the driver has no file and no model. IInfo can be had
  // all the same; only its methods fail later on.
  void* raw = nullptr;
  ASSERT_EQ(S_OK, Driver().QueryInterface(IID_IInfo, &raw));
  // QueryInterface has already added the reference. Adopt takes it over without adding another,
  // and gives it back at the end of the test.
  host::ComPtr<IInfo> info = host::ComPtr<IInfo>::Adopt(static_cast<IInfo*>(raw));
  const WStringDa key(u"<rsx_root>0</rsx_root>");
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // Each call is made in a function of its own, so the driver's methods and those of IInfo can run
  // through the same check. The arguments are well formed, which leaves the absent model as the
  // only reason to fail.
  const Case cases[] = {
      {"GetInstanceCount", [&] { Driver().GetInstanceCount(Entity(u"rsx_root"), nullptr); }},
      {"GetInstances",
       [&] {
         AttributeValueDa out{};
         Driver().GetInstances(Entity(u"rsx_root"), nullptr, 0, 1, out);
       }},
      {"CreateInstance",
       [&] {
         IPluginInstanceDa* out = nullptr;
         Driver().CreateInstance(Entity(u"rsx_root"), nullptr, &out);
       }},
      {"CreateModel", [&] { Driver().CreateModel(&Container()); }},
      {"AttachModel", [&] { Driver().AttachModel(&Container()); }},
      {"Save", [&] { Driver().Save(); }},
      {"LoadAllInstances", [&] { Driver().LoadAllInstances(); }},
      {"GetInstanceByKey",
       [&] {
         IPluginInstanceDa* out = nullptr;
         Driver().GetInstanceByKey(key, &out);
       }},
      {"GetFileNames",
       [&] {
         WStringDa name, path;
         info->GetFileNames(name, path);
       }},
      {"GetPath",
       [&] {
         WStringDa path;
         info->GetPath(path);
       }},
      {"GetLocation",
       [&] {
         WStringDa path;
         info->GetLocation(path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is with a bare code, so a 65 that came with a message text would not pass.
    EXPECT_EQ(Outcome::Code(65), OutcomeOf(c.call));
  }
  // The host setting is applied first: with a number to apply it needs the
  // model as well.
  Container().GetSettings().SetNumber(6, 1.5);
  EXPECT_EQ(Outcome::Code(65), OutcomeOf([&] { Driver().CreateModel(&Container()); }));
  EXPECT_EQ(Outcome::Code(65), OutcomeOf([&] { Driver().AttachModel(&Container()); }));

  // An empty key is refused before the model is looked for.
  IPluginInstanceDa* out = reinterpret_cast<IPluginInstanceDa*>(0x1234);
  EXPECT_EQ(Outcome::Message(
                16, u"ToRSXDriver(342): ERROR(16): Unable to return instance for empty string!"),
            OutcomeOf([&] { Driver().GetInstanceByKey(WStringDa(), &out); }));
  // The marker survives: a refused key leaves the output pointer alone, unlike QueryInterface,
  // which sets it to null. Callers have to go by the failure and not by the pointer.
  EXPECT_EQ(reinterpret_cast<IPluginInstanceDa*>(0x1234), out);
}

TEST_F(DriverEdges, OpenWithoutParametersFindsNoFile) {
  // SetParameters has not been called. The driver accepts that until Open, where it ends in code
  // 62.
  EXPECT_EQ(Outcome::Code(62), OutcomeOf([&] { Driver().Open(); }));
}

// ---------------------------------------------------------------------------
// Deleting

TEST_F(DriverEdges, DeleteInstanceRaises34ForEveryKind) {
  Connect(CreateParameters(scratch_.File("new.psm")));
  // This handle is still held when its driver is released below, and the count must reach 0 all
  // the same: an open handle does not keep the driver alive.
  const Handle created = Create(u"rsx_channelgroup");
  ASSERT_EQ(0u, ReleaseDriver());
  NewDriver();
  OpenExample();
  // Goes through every entity of the schema, so a kind added there is covered without a change
  // here.
  for (const host::EntityDefinition& entity : host::RsxEntities()) {
    SCOPED_TRACE(Narrow(entity.name));
    const uint32_t before = Driver().GetInstanceCount(Entity(entity.name), nullptr);
    for (const Handle& h : Instances(entity.name)) {
      EXPECT_EQ(Outcome::Code(34), OutcomeOf([&] { Driver().DeleteInstance(h.get()); }));
      // A refused deletion must not harm the instance: its handle stays valid, and the count taken
      // before the loop is the same after it.
      EXPECT_TRUE(Driver().IsInstanceValid(h.get()));
    }
    EXPECT_EQ(before, Driver().GetInstanceCount(Entity(entity.name), nullptr));
  }
}

TEST_F(DriverEdges, DeleteInstanceRaises34ForAHostCreatedInstance) {
  Connect(CreateParameters(scratch_.File("new.psm")));
  const Handle group = Create(u"rsx_channelgroup");
  // An instance that exists only in memory, before any save, cannot be deleted either. It stays
  // valid and is still counted.
  EXPECT_EQ(Outcome::Code(34), OutcomeOf([&] { Driver().DeleteInstance(group.get()); }));
  EXPECT_TRUE(Driver().IsInstanceValid(group.get()));
  EXPECT_EQ(1u, Driver().GetInstanceCount(Entity(u"rsx_channelgroup"), nullptr));
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(DriverEdges, EveryInstanceOfTheFileRoundTripsThroughItsKey) {
  OpenExample();
  size_t seen = 0;
  for (const host::EntityDefinition& entity : host::RsxEntities()) {
    const std::vector<Handle> handles = Instances(entity.name);
    // The inner index starts again for each entity, while seen runs on over all of them for the
    // total checked at the end.
    for (size_t i = 0; i < handles.size(); ++i, ++seen) {
      const std::u16string key = KeyOf(handles[i].get());
      SCOPED_TRACE(Narrow(key));
      // One root, one group: ids "0"; channels and what hangs on them "0 c".
      const bool perChannel = entity.name != u"rsx_root" && entity.name != u"rsx_channelgroup";
      // The list position can stand for the channel number because the file has one group and each
      // channel has one instance of each kind. The second channel has i = 1 and so the key
      // <rsx_channel>0 1</rsx_channel>.
      const std::u16string id = perChannel ? u"0 " + Wide(std::to_string(i)) : u"0";
      EXPECT_EQ(u"<" + std::u16string(entity.name) + u">" + id + u"</" +
                    std::u16string(entity.name) + u">",
                key);
      // GetInstanceByKey hands over a reference with the pointer, so the result is adopted, not
      // shared. It is a different handle on the same element, which is why IsSame is asked besides
      // the addresses.
      IPluginInstanceDa* raw = nullptr;
      Driver().GetInstanceByKey(WStringDa(key), &raw);
      const Handle found = Handle::Adopt(raw);
      ASSERT_NE(nullptr, found.get());
      EXPECT_NE(handles[i].get(), found.get()) << "a new handle for every answer";
      EXPECT_TRUE(found->IsSame(handles[i].get()));
      EXPECT_EQ(handles[i]->GetElement(), found->GetElement());
      EXPECT_EQ(handles[i]->GetEntity(), found->GetEntity());
    }
  }
  // The total is 10. Without this check an entity whose list came back empty would pass unnoticed,
  // as the loop body would not run for it.
  EXPECT_EQ(1u + 1u + 2u * 4u, seen);  // root, group, and four kinds per channel
}

TEST_F(DriverEdges, KeysThatNameNothing) {
  OpenExample();
  struct Case {
    std::u16string key;
    Outcome outcome;
  };
  // Code 16 means the key cannot be read, 34 that it reads well but names no instance. The form
  // with # belongs to instances the host created; here, where there are none, it gives 16. In 0 9
  // the channel is out of range, in 7 0 the group. Only the empty key comes with a text.
  const Case cases[] = {
      {u"no markup", Outcome::Code(16)},
      {u"<rsx_channel>0 1", Outcome::Code(16)},
      {u"<rsx_channel>#1</rsx_channel>", Outcome::Code(16)},
      {u"<rsx_channel>0 9</rsx_channel>", Outcome::Code(34)},
      {u"<rsx_channel>7 0</rsx_channel>", Outcome::Code(34)},
      {u"<no_such_entity>0</no_such_entity>", Outcome::Code(34)},
      {u"", Outcome::Message(
                16, u"ToRSXDriver(342): ERROR(16): Unable to return instance for empty string!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    IPluginInstanceDa* out = nullptr;
    EXPECT_EQ(c.outcome, OutcomeOf([&] { Driver().GetInstanceByKey(WStringDa(c.key), &out); }));
    // None of the failures may leave a pointer behind, as the caller would then take it for a
    // reference to release.
    EXPECT_EQ(nullptr, out);
  }
  // Entity names in keys are compared without regard to case.
  IPluginInstanceDa* raw = nullptr;
  Driver().GetInstanceByKey(WStringDa(u"<RSX_Channel>0 1</RSX_Channel>"), &raw);
  const Handle found = Handle::Adopt(raw);
  ASSERT_NE(nullptr, found.get());
  // The key read back has the entity name in the spelling of the schema, not in the one used for
  // the lookup.
  EXPECT_EQ(u"<rsx_channel>0 1</rsx_channel>", KeyOf(found.get()));
}

TEST_F(DriverEdges, HostCreatedInstancesHaveTemporaryKeysUntilTheSave) {
  const std::string path = scratch_.File("new.psm");
  Connect(CreateParameters(path));
  // Temporary numbers are given out in order of creation and run across entities: the root gets 1
  // and the group 2, although each is the first of its kind.
  const Handle root = Create(u"rsx_root");
  const Handle group = Create(u"rsx_channelgroup");
  EXPECT_EQ(u"<rsx_root>#1</rsx_root>", KeyOf(root.get()));
  EXPECT_EQ(u"<rsx_channelgroup>#2</rsx_channelgroup>", KeyOf(group.get()));
  for (const char16_t* key : {u"<rsx_channelgroup>#2</rsx_channelgroup>",
                              u"<rsx_root>#2</rsx_root>"}) {  // the entity plays no part
    SCOPED_TRACE(Narrow(key));
    IPluginInstanceDa* raw = nullptr;
    Driver().GetInstanceByKey(WStringDa(key), &raw);
    const Handle found = Handle::Adopt(raw);
    ASSERT_NE(nullptr, found.get());
    EXPECT_TRUE(found->IsSame(group.get()));
  }

  WriteText(group.get(), u"name", u"G");
  // Links the group to the root before the save. Afterwards both handles, still the same objects,
  // answer with keys that give their place in the file.
  WriteIds(root.get(), u"channelgroups", {group});
  Driver().Save();
  EXPECT_EQ(u"<rsx_root>0</rsx_root>", KeyOf(root.get()));
  EXPECT_EQ(u"<rsx_channelgroup>0</rsx_channelgroup>", KeyOf(group.get()));
  // The temporary id still names the instance.
  IPluginInstanceDa* raw = nullptr;
  // The name x is no entity at all, which again shows that only the number after # is used. Keys
  // the host noted before the save therefore stay usable.
  Driver().GetInstanceByKey(WStringDa(u"<x>#2</x>"), &raw);
  const Handle found = Handle::Adopt(raw);
  ASSERT_NE(nullptr, found.get());
  EXPECT_TRUE(found->IsSame(group.get()));
}

// ---------------------------------------------------------------------------
// Instance attributes by name

class InstanceAttributeByName : public DriverEdges {
 protected:
  // Asks for one attribute through a record that carries the name in and the value out. The value
  // goes to the caller through the parameter, the result of the call through the return value.
  Outcome Get(IPluginInstanceDa* instance, std::u16string_view name, OwnedValue& value) {
    InstanceAttributeRecordDa record;
    record.name.Assign(name);
    const Outcome outcome = OutcomeOf([&] { Driver().GetInstanceAttribute(instance, record); });
    // Lookups ignore case, so the stored spelling may differ from the one asked for. The record
    // must keep the caller's spelling.
    EXPECT_EQ(name, record.name.View()) << "the name asked for was changed";
    // The value is taken over after a failure too, so whatever the call left in the record is
    // given back and the caller can check that it is empty.
    value = OwnedValue(Services(), record.value);
    return outcome;
  }

  // The name is quoted exactly as it was asked for, so Unit and unit give different texts.
  static Outcome Missing(std::u16string_view name) {
    return Outcome::Message(35, u"ToRSXDriver(442): ERROR(35): Attribute with name '" +
                                    std::u16string(name) + u"' does not exist!");
  }
};

TEST_F(InstanceAttributeByName, OfAChannelReadFromTheFile) {
  OpenExample();
  const Handle channel = Instances(u"rsx_channel").at(1);
  struct Case {
    std::u16string name;
    uint32_t type;
    // Used for whole numbers as well: ReadAsDoubles converts them, so the 2 of wf_samples is
    // compared as 2.0 while its type is checked separately.
    std::vector<double> numbers;
    std::u16string text;
  };
  // Three spellings of one name must find the same value. wf_xunit_string exists with an empty
  // text, which is a value and not the same as a missing attribute.
  const Case cases[] = {
      {u"wf_xname", DT_STRING, {}, u"Time"},    {u"WF_XNAME", DT_STRING, {}, u"Time"},
      {u"Wf_XName", DT_STRING, {}, u"Time"},    {u"wf_increment", DT_DOUBLE, {0.5}, {}},
      {u"WF_INCREMENT", DT_DOUBLE, {0.5}, {}},  {u"wf_samples", DT_LONG, {2}, {}},
      {u"wf_xunit_string", DT_STRING, {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    OwnedValue value;
    ASSERT_EQ(Outcome::None(), Get(channel.get(), c.name, value));
    ASSERT_EQ(c.type, value.Type());
    if (c.type == DT_STRING)
      EXPECT_EQ(std::vector<std::u16string>{c.text}, host::ReadStrings(value.Get()));
    else
      EXPECT_EQ(c.numbers, host::ReadAsDoubles(value.Get()));
  }
  // Attributes of the entity, such as unit_string, are not found this way. The name must also
  // match in full: the bare prefix, the empty name and a name with a blank at its end are all
  // missing.
  for (const char16_t* name : {u"unit", u"Unit", u"unit_string", u"wf_", u"", u"wf_xname "}) {
    SCOPED_TRACE(Narrow(name));
    OwnedValue value;
    EXPECT_EQ(Missing(name), Get(channel.get(), name, value));
    EXPECT_EQ(0, value.Count());
  }
}

TEST_F(InstanceAttributeByName, OfAHostCreatedChannel) {
  Connect(CreateParameters(scratch_.File("new.psm")));
  const Handle channel = Create(u"rsx_channel");
  // Here the host itself sets an instance attribute named unit, so that name, missing on a channel
  // read from the file, can be found.
  WriteInstanceAttribute(channel.get(), u"unit", host::MakeStrings(Services(), {u"V"}));
  WriteInstanceAttribute(channel.get(), u"Gain", host::MakeDoubles(Services(), {2.5}));
  for (const char16_t* name : {u"unit", u"Unit", u"UNIT"}) {
    SCOPED_TRACE(Narrow(name));
    OwnedValue value;
    ASSERT_EQ(Outcome::None(), Get(channel.get(), name, value));
    EXPECT_EQ(std::vector<std::u16string>{u"V"}, host::ReadStrings(value.Get()));
  }
  OwnedValue gain;
  ASSERT_EQ(Outcome::None(), Get(channel.get(), u"gain", gain));
  EXPECT_EQ(std::vector<double>{2.5}, host::ReadDoubles(gain.Get()));

  // Setting it again under another case replaces the one record.
  WriteInstanceAttribute(channel.get(), u"UNIT", host::MakeStrings(Services(), {u"mV"}));
  host::OwnedAttributeList all(Services());
  Driver().GetInstanceAttributes(channel.get(), all.Raw());
  // Two records, unit and Gain. Had UNIT been added beside unit instead of replacing it, there
  // would be three.
  EXPECT_EQ(2u, all.Size());
  OwnedValue unit;
  ASSERT_EQ(Outcome::None(), Get(channel.get(), u"Unit", unit));
  EXPECT_EQ(std::vector<std::u16string>{u"mV"}, host::ReadStrings(unit.Get()));

  OwnedValue none;
  EXPECT_EQ(Missing(u"Units"), Get(channel.get(), u"Units", none));
  // Deleting ignores case as well: the record was last written as UNIT. A second deletion finds
  // nothing and fails with 35, so callers cannot repeat it without handling the failure.
  Driver().DeleteInstanceAttribute(channel.get(), WStringDa(u"unit"));
  EXPECT_EQ(Missing(u"Unit"), Get(channel.get(), u"Unit", none));
  EXPECT_EQ(
      Outcome::Message(35,
                       u"DaInstElemCache(247): ERROR(35): Custom property with name "
                       u"'unit' does not exist and cannot be deleted!"),
      OutcomeOf([&] { Driver().DeleteInstanceAttribute(channel.get(), WStringDa(u"unit")); }));
}

// ---------------------------------------------------------------------------
// LoadInstance

TEST_F(DriverEdges, LoadInstanceFillsTheBufferWithValuesAndInstanceAttributes) {
  OpenExample();
  const Handle group = Instances(u"rsx_channelgroup").at(0);
  const Handle channel = Instances(u"rsx_channel").at(0);
  const Handle column = Instances(u"localcolumn").at(0);
  auto buffer = host::ComPtr<host::InstanceBuffer>::Adopt(host::InstanceBuffer::Create(Services()));
  // Asks for every attribute of the channel entity; this is where the six results below come from.
  buffer->WantAll(*Entity(u"rsx_channel"));
  // Something to replace: the load clears the buffer's instance attributes.
  buffer->AddInstanceAttribute(WStringDa(u"stale"), host::OwnedValue().Get());

  Driver().LoadInstance(channel.get(), buffer.get());
  // All results arrive in a single delivery, so the buffer never holds half an answer.
  EXPECT_EQ(1u, buffer->ResultDeliveries());
  EXPECT_EQ(0u, buffer->Misuses());
  ASSERT_EQ(6u, buffer->Results().size());
  // Returns a plain copy of the record whose array still belongs to the buffer, so it must not be
  // wrapped in an OwnedValue or used after the buffer is gone. A missing result gives an empty
  // record, which lets the remaining checks run.
  auto result = [&](const char16_t* name) {
    const AttributeValueDa* v = buffer->FindResult(Attr(u"rsx_channel", name));
    EXPECT_NE(nullptr, v) << Narrow(name);
    return v ? *v : AttributeValueDa{};
  };
  EXPECT_EQ(std::vector<std::u16string>{u"A"}, host::ReadStrings(result(u"name")));
  EXPECT_EQ(std::vector<std::u16string>{u"DT_DOUBLE"}, host::ReadStrings(result(u"datatype")));
  EXPECT_EQ(std::vector<std::u16string>{u"V"}, host::ReadStrings(result(u"unit_string")));
  // The regular attribute of this name is empty although the channel has six instance attributes:
  // those travel by a separate way and are checked further down.
  EXPECT_EQ(0, result(u"instance_attributes").count);
  const auto owner = host::ReadIds(result(u"group"));
  ASSERT_EQ(1u, owner.size());
  // The buffer holds handles made for this load, so their addresses differ from group and column.
  // Only IsSame can tell that they are the same instances.
  EXPECT_TRUE(static_cast<IPluginInstanceDa*>(owner[0])->IsSame(group.get()));
  const auto columns = host::ReadIds(result(u"local_columns"));
  ASSERT_EQ(1u, columns.size());
  EXPECT_TRUE(static_cast<IPluginInstanceDa*>(columns[0])->IsSame(column.get()));

  const auto& attributes = buffer->InstanceAttributes();
  // The order is checked too, with wf_xname first and wf_samples last.
  ASSERT_EQ(6u, attributes.size());
  EXPECT_EQ(u"wf_xname", attributes[0].name);
  EXPECT_EQ(std::vector<std::u16string>{u"Time"}, host::ReadStrings(attributes[0].value.Get()));
  EXPECT_EQ(u"wf_samples", attributes[5].name);
  EXPECT_EQ(std::vector<int32_t>{2}, host::ReadLongs(attributes[5].value.Get()));
  EXPECT_EQ(nullptr, buffer->FindInstanceAttribute(u"stale"));

  // Ranges of the values, through the sequence.
  const Handle sequence = Instances(u"double_sequence").at(1);
  auto values = host::ComPtr<host::InstanceBuffer>::Adopt(host::InstanceBuffer::Create(Services()));
  IAttributeDa* valuesAttr = Attr(u"double_sequence", u"values");
  // The range is given as a start, counted from 1, and a length. The values are -2 and -2.25:
  // without a range both come back, start 2 gives -2.25, and start 3, just behind the last one,
  // gives an empty result instead of an error.
  values->Want(valuesAttr);
  values->Want(valuesAttr, 2, 1);
  values->Want(valuesAttr, 3, 1);
  Driver().LoadInstance(sequence.get(), values.get());
  ASSERT_EQ(3u, values->Results().size());
  EXPECT_EQ((std::vector<double>{-2, -2.25}), host::ReadDoubles(values->Results()[0].value.Get()));
  EXPECT_EQ((std::vector<double>{-2.25}), host::ReadDoubles(values->Results()[1].value.Get()));
  EXPECT_EQ(0, values->Results()[2].value.Count());
  EXPECT_TRUE(values->InstanceAttributes().empty());
}

TEST_F(DriverEdges, LoadInstanceOfAHostCreatedInstanceGivesItsCache) {
  Connect(CreateParameters(scratch_.File("new.psm")));
  const Handle channel = Create(u"rsx_channel");
  WriteText(channel.get(), u"name", u"Ch");
  WriteInstanceAttribute(channel.get(), u"wf_samples", host::MakeLongs(Services(), {4}));
  auto buffer = host::ComPtr<host::InstanceBuffer>::Adopt(host::InstanceBuffer::Create(Services()));
  // Results come back in the order they were asked for, which is why they can be read by index
  // below.
  buffer->Want(Attr(u"rsx_channel", u"name"));
  buffer->Want(Attr(u"rsx_channel", u"unit_string"));
  Driver().LoadInstance(channel.get(), buffer.get());
  ASSERT_EQ(2u, buffer->Results().size());
  EXPECT_EQ(std::vector<std::u16string>{u"Ch"},
            host::ReadStrings(buffer->Results()[0].value.Get()));
  // unit_string was never written. Its result is still delivered, but with no values, so an unset
  // attribute does not make the load fail.
  EXPECT_EQ(0, buffer->Results()[1].value.Count());
  ASSERT_EQ(1u, buffer->InstanceAttributes().size());
  EXPECT_EQ(std::vector<int32_t>{4}, host::ReadLongs(buffer->InstanceAttributes()[0].value.Get()));
}

// ---------------------------------------------------------------------------
// Failures part-way: what the library was given or made until then goes back
// (the fixture checks arrays and references at the end).

TEST_F(DriverEdges, ALoadThatFailsPartWayGivesBackWhatItRead) {
  OpenExample();
  const Handle channel = Instances(u"rsx_channel").at(0);
  struct Case {
    const char* name;
    // An empty name stands for a null attribute pointer in the request.
    std::u16string second;
    int32_t first;
    Outcome outcome;
  };
  // The name has one value, so start 2 would be just behind it and give an empty result. Start 5
  // lies further out and raises 14.
  for (const Case& c : {Case{"range beyond the value", u"name", 5, Outcome::Code(14)},
                        Case{"no attribute", u"", 1, Outcome::Code(21)}}) {
    SCOPED_TRACE(c.name);
    auto buffer =
        host::ComPtr<host::InstanceBuffer>::Adopt(host::InstanceBuffer::Create(Services()));
    buffer->Want(Attr(u"rsx_channel", u"group"));  // a handle comes first
    buffer->Want(c.second.empty() ? nullptr : Attr(u"rsx_channel", c.second), c.first, 1);
    EXPECT_EQ(c.outcome, OutcomeOf([&] { Driver().LoadInstance(channel.get(), buffer.get()); }));
    // The group was already read when the second request failed, yet nothing is delivered: the
    // buffer gets all the results or none.
    EXPECT_EQ(0u, buffer->ResultDeliveries());
  }
}

TEST_F(DriverEdges, AStoreThatFailsPartWayGivesBackWhatItTook) {
  Connect(CreateParameters(scratch_.File("new.psm")));
  IAttributeDa* values = Attr(u"double_sequence", u"values");
  // The value is owned only until this lambda returns, while the source is read later by the
  // driver. The source must therefore not depend on the array passed in here.
  auto add = [&](host::InstanceSource& source, IAttributeDa* attribute, AttributeValueDa value,
                 int32_t first) {
    OwnedValue owned(Services(), value);
    source.AddValue(attribute, owned.Get(), first);
  };
  auto source = host::ComPtr<host::InstanceSource>::Adopt(host::InstanceSource::Create(Services()));
  // Writes positions 1 and 2. The two writes after it both start at 3, directly behind them, so
  // the position is valid and only the type can be at fault.
  add(*source, values, host::MakeDoubles(Services(), {1.0, 2.0}), 1);
  add(*source, values, host::MakeShorts(Services(), {3}), 3);  // another type: 23
  add(*source, values, host::MakeDoubles(Services(), {4.0}), 3);
  {
    OwnedValue gain(Services(), host::MakeDoubles(Services(), {2.0}));
    source->AddInstanceAttribute(u"gain", gain.Get());
  }

  const Handle sequence = Create(u"double_sequence");
  EXPECT_EQ(Outcome::Code(23),
            OutcomeOf([&] { Driver().StoreInstance(sequence.get(), source.get()); }));
  // Two values were fetched: the good one and the one that failed. The third value was not asked
  // for.
  EXPECT_EQ(2u, source->Delivered()) << "the store stops at the failing write";
  // The first write stays in place. A failed store is not undone, so the instance may hold part of
  // the source's values afterwards.
  EXPECT_EQ((std::vector<double>{1.0, 2.0}), ReadDoubles(sequence.get(), u"values"));

  // The same source as initial values: the instance is made, then the
  // failure comes back instead of its handle.
  source->Rewind();
  IPluginInstanceDa* out = nullptr;
  EXPECT_EQ(Outcome::Code(23), OutcomeOf([&] {
              Driver().CreateInstance(Entity(u"double_sequence"), source.get(), &out);
            }));
  EXPECT_EQ(nullptr, out);
  // One is sequence, the other was made by the call that failed. It remains counted although the
  // caller never received a handle to it.
  EXPECT_EQ(2u, Driver().GetInstanceCount(Entity(u"double_sequence"), nullptr));

  // References in a stored value, then a failing write.
  const Handle column = Create(u"localcolumn");
  auto withIds =
      host::ComPtr<host::InstanceSource>::Adopt(host::InstanceSource::Create(Services()));
  // The first value carries a reference to sequence and is stored before the doubles fail with 23.
  // The check at the end of the fixture would show that reference if it were not given back.
  add(*withIds, Attr(u"localcolumn", u"values"), Ids({sequence}), 1);
  add(*withIds, Attr(u"localcolumn", u"values"), host::MakeDoubles(Services(), {1.0}), 1);
  EXPECT_EQ(Outcome::Code(23),
            OutcomeOf([&] { Driver().StoreInstance(column.get(), withIds.get()); }));

  auto noAttribute =
      host::ComPtr<host::InstanceSource>::Adopt(host::InstanceSource::Create(Services()));
  add(*noAttribute, nullptr, host::MakeDoubles(Services(), {1.0}), 1);
  // A null attribute gives 21 when storing, the same code as when loading.
  EXPECT_EQ(Outcome::Code(21),
            OutcomeOf([&] { Driver().StoreInstance(sequence.get(), noAttribute.get()); }));
}

// A host whose model lacks entities: handles of what it lacks cannot be made.
TEST_F(DriverStates, AContainerWithoutSomeEntities) {
  auto container =
      host::ComPtr<host::ModelContainer>::Adopt(host::ModelContainer::CreateEmpty(Services()));
  // These three entities are enough to list the channels. There is no localcolumn, so a channel
  // can be reached but not what hangs on it.
  for (const char16_t* name : {u"rsx_root", u"rsx_channelgroup", u"rsx_channel"})
    container->AddEntity(name).AddAttribute(u"name", DT_STRING);
  // The attribute has to exist, or the request below could not name it. What is lacking is the
  // entity of the instances it refers to.
  container->FindEntity(u"rsx_channel")->AddAttribute(u"local_columns", DT_ID);
  // The steps are made one by one, parameters, open and model, so that the model is built in this
  // container.
  Driver().SetParameters(WStringDa(OpenParameters(WorkedExample(), true)));
  Driver().Open();
  Driver().CreateModel(container.get());

  IEntityDa* channels = container->GetEntity(WStringDa(u"rsx_channel"));
  AttributeValueDa out{};
  Driver().GetInstances(channels, nullptr, 0, 0xFFFFFFFFu, out);
  OwnedValue handles(Services(), out, OwnedValue::Handles::kReferenced);
  ASSERT_EQ(2, out.count);
  // Borrowed from handles: the pointer is good only until handles is reset below.
  auto* channel = static_cast<IPluginInstanceDa*>(host::ReadIds(out)[0]);
  ValueRequestDa request;
  request.attribute = channels->FindAttribute(WStringDa(u"local_columns"));
  // The answer would be a handle to a local column, for which the container has no entity. The
  // read fails with 31 and leaves the request empty.
  EXPECT_EQ(Outcome::Code(31), OutcomeOf([&] { Driver().GetValues(channel, request); }));
  EXPECT_EQ(0, request.value.count);
  // Another host's entity of a name this host lacks.
  auto submatrix = host::ComPtr<host::Entity>::Adopt(host::Entity::Create(u"submatrix"));
  AttributeValueDa none{};
  EXPECT_EQ(Outcome::Code(31),
            OutcomeOf([&] { Driver().GetInstances(submatrix.get(), nullptr, 0, 1, none); }));
  EXPECT_EQ(0, none.count);

  // The handles have to go before the driver, and both before the counts are read. Then just the
  // container's own reference may be left on each entity.
  handles.Reset();
  Restart();
  for (size_t i = 0; i < container->EntityCount(); ++i)
    EXPECT_EQ(1u, container->EntityAt(i).References()) << "references left on an entity";
  EXPECT_EQ(1u, submatrix->References());
}

// ---------------------------------------------------------------------------
// The host setting id 6

TEST_F(DriverStates, HostSettingSixReachesTheRootBeforeTheEntitiesAreBuilt) {
  struct Case {
    const char* name;
    bool offered;
    std::optional<double> number;
    // How many times the driver must ask the settings during one call of CreateModel or
    // AttachModel.
    uint64_t queries;
  };
  // The driver asks once whenever settings are offered, whatever the answer, and an absent number
  // or NaN is no error. In the last case a number is set but the settings are withheld, so it must
  // not be asked for at all.
  const Case cases[] = {
      {"a number", true, 2.5, 1},
      {"NaN", true, std::nan(""), 1},
      {"no number for id 6", true, std::nullopt, 1},
      {"no settings offered", false, 7.0, 0},
  };
  for (bool attach : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (attach ? ", attached" : ", created"));
      Container().OfferSettings(c.offered);
      if (c.number)
        Container().GetSettings().SetNumber(6, *c.number);
      else
        Container().GetSettings().Remove(6);
      Container().GetSettings().SetNumber(5, 9.0);  // not asked for
      // The counter is read before the call and compared by difference, so queries from earlier
      // rounds do not count.
      const uint64_t before = Container().GetSettings().Queries();
      Driver().SetParameters(WStringDa(OpenParameters(WorkedExample(), true)));
      Driver().Open();
      if (attach) {
        // AttachModel fails with 42 unless this address is registered, whereas CreateModel
        // registers it itself.
        Container().RegisterModel(kModelAddress, u"rsx");
        EXPECT_EQ(Outcome::None(), OutcomeOf([&] { Driver().AttachModel(&Container()); }));
      } else {
        EXPECT_EQ(Outcome::None(), OutcomeOf([&] { Driver().CreateModel(&Container()); }));
      }
      EXPECT_EQ(c.queries, Container().GetSettings().Queries() - before);
      EXPECT_EQ(0u, Container().GetSettings().Misuses());
      // Reading goes on as before.
      const Handle sequence = Instances(u"double_sequence").at(0);
      EXPECT_EQ((std::vector<double>{1.5, 1.75}), ReadDoubles(sequence.get(), u"values"));
      Restart();
    }
  }
}

// ---------------------------------------------------------------------------
// A model already registered with the host

TEST_F(DriverStates, AttachModel) {
  struct Case {
    const char* name;
    std::vector<std::u16string> addresses;
    Outcome outcome;
  };
  const std::u16string address(kModelAddress);
  // The address must match exactly: an added slash or other letter case gives 42, although keys
  // and attribute names are compared without regard to case. Its place among the registered models
  // does not matter.
  const Case cases[] = {
      {"no model", {}, Outcome::Code(42)},
      {"a longer address", {address + u"/"}, Outcome::Code(42)},
      {"another case", {u"HTTP://localhost/DataModels/QDX/RSX/1_0"}, Outcome::Code(42)},
      {"the address", {address}, Outcome::None()},
      {"the address second", {u"http://localhost/other", address}, Outcome::None()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a container of its own, so a model registered in one case cannot satisfy the
    // next.
    auto container =
        host::ComPtr<host::ModelContainer>::Adopt(host::ModelContainer::Create(Services()));
    for (const std::u16string& a : c.addresses) container->RegisterModel(a, u"m");
    Driver().SetParameters(WStringDa(OpenParameters(WorkedExample(), true)));
    Driver().Open();
    EXPECT_EQ(c.outcome, OutcomeOf([&] { Driver().AttachModel(container.get()); }));
    if (c.outcome == Outcome::None()) {
      // Model-only: the file's root is not listed, its groups and channels are.
      EXPECT_EQ(0u,
                Driver().GetInstanceCount(container->GetEntity(WStringDa(u"rsx_root")), nullptr));
      EXPECT_EQ(1u, Driver().GetInstanceCount(container->GetEntity(WStringDa(u"rsx_channelgroup")),
                                              nullptr));
      EXPECT_EQ(
          2u, Driver().GetInstanceCount(container->GetEntity(WStringDa(u"rsx_channel")), nullptr));
      EXPECT_EQ(c.addresses.size(), static_cast<size_t>(container->GetModelCount()))
          << "attaching registers nothing";
    }
    Restart();
    // Read only after the restart, when the driver is gone. The one reference left is that of this
    // test, after failed attachments as well as successful ones.
    EXPECT_EQ(1u, container->References());
    for (size_t i = 0; i < container->EntityCount(); ++i)
      EXPECT_EQ(1u, container->EntityAt(i).References()) << "references left on an entity";
  }
}

TEST_F(DriverEdges, CreateModelRegistersTheModelOnce) {
  OpenExample();
  ASSERT_EQ(1, Container().GetModelCount());
  WStringDa address;
  // This is the same address that AttachModel looks for, so a model registered by CreateModel can
  // be attached to later.
  Container().GetModel(0)->GetAddress(address);
  EXPECT_EQ(std::u16string_view(kModelAddress), address.View());
  // The entities are built once per model object.
  EXPECT_EQ(Outcome::Code(42), OutcomeOf([&] { Driver().CreateModel(&Container()); }));
}

// ---------------------------------------------------------------------------
// IInfo

TEST_F(DriverEdges, InfoNamesTheFile) {
  const std::string path = WorkedExample();
  OpenExample();
  void* raw = nullptr;
  ASSERT_EQ(S_OK, Driver().QueryInterface(IID_IInfo, &raw));
  host::ComPtr<IInfo> info = host::ComPtr<IInfo>::Adopt(static_cast<IInfo*>(raw));
  // The name starts with a longer text, so a driver that wrote over it without shortening it would
  // leave a visible rest behind.
  WStringDa name(u"old text that is longer than the answer"), folder, location;
  info->GetFileNames(name, folder);
  EXPECT_EQ(u"worked-example.psm", name.View());
  // The second output holds the full path with the file name, not just the folder. GetLocation and
  // GetPath answer with the same path.
  EXPECT_EQ(Wide(path), folder.View());
  info->GetLocation(location);
  EXPECT_EQ(Wide(path), location.View());
  WStringDa same;
  info->GetPath(same);
  EXPECT_EQ(Wide(path), same.View());
}

}  // namespace
}  // namespace psm::e2e
