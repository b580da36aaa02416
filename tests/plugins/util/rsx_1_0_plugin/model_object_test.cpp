// The model object: entity registry, model registration and attachment,
// model-only mode, temporary ids, instance keys and the value cache store's
// name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "plugins/util/rsx_1_0_plugin/EntityKinds.h"
#include "plugins/util/rsx_1_0_plugin/support/Failures.h"
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"

namespace rsx_1_0::test {
namespace {

using namespace DataCache;
using hx::dsc::WString;

// Lays out two groups: g0 holds a, b and c, and g1 holds d alone. Instance keys count groups and
// channels from 0, so "0 2" names c and "1 0" names d. Adding or moving a channel here shifts the
// keys that the tests below spell out.
void ThreeChannels(FakeRoot& root) {
  FakeGroup& g0 = root.AddGroup(u"g0");
  g0.AddChannel(u"a", DT_DOUBLE);
  g0.AddChannel(u"b", DT_SHORT);
  g0.AddChannel(u"c", DT_STRING);
  root.AddGroup(u"g1").AddChannel(u"d", DT_LONG);
}

using ModelObject = FrameworkTest;

TEST_F(ModelObject, DefaultEntityAnswersEveryNameBeforeTheEntitiesAreBuilt) {
  // The false argument leaves the entities unbuilt, so tests that pass it call CreateModel or
  // AttachModel themselves when they need more than the default entity.
  NewModel({}, false);
  EntityElem& fallback = Model().FindEntity(u"");
  // Compared by address: before the build even a known name yields the very same default element,
  // not an equal one.
  EXPECT_EQ(&Model().FindEntity(u"rsx_channel"), &fallback);
  EXPECT_EQ(CodeOf([&] { fallback.CreateInstance(nullptr); }), eErrCannotCreate);
  EXPECT_EQ(CodeOf([&] { fallback.GetHostEntity(); }), eErrUnknownEntity);
  EXPECT_EQ(CodeOf([&] { fallback.FindInstance(u"0"); }), eErrUnknownInstance);
  EXPECT_EQ(fallback.GetInstanceCount(nullptr), 0u);
}

TEST_F(ModelObject, WithoutRootAdapterConstructionRaises81) {
  // The model is constructed inside the lambda so that CodeOf can catch what the constructor
  // raises for a null root adapter.
  EXPECT_EQ(CodeOf([] { GlobalObj model{RootDataPtr()}; }), eErrNoMemory);
}

TEST_F(ModelObject, CreateModelRegistersTheModelAndBuildsEveryEntity) {
  NewModel();
  EXPECT_NE(container_->FindModel(kModelAddress), nullptr);
  EXPECT_NE(dynamic_cast<E_rsx_root*>(&Entity(u"rsx_root")), nullptr);
  EXPECT_NE(dynamic_cast<E_rsx_channelgroup*>(&Entity(u"rsx_channelgroup")), nullptr);
  EXPECT_NE(dynamic_cast<E_rsx_channel*>(&Entity(u"rsx_channel")), nullptr);
  EXPECT_NE(dynamic_cast<E_submatrix*>(&Entity(u"submatrix")), nullptr);
  EXPECT_NE(dynamic_cast<E_localcolumn*>(&Entity(u"localcolumn")), nullptr);
  EXPECT_NE(dynamic_cast<E_Register_Comment*>(&Entity(u"registercomment")), nullptr);
  // The seven sequence entities share one class and differ by data type, so the cast alone would
  // not notice two of them being swapped.
  const std::vector<std::pair<const char16_t*, uint32_t>> sequences = {
      {u"byte_sequence", DT_BYTE},     {u"short_sequence", DT_SHORT},   {u"long_sequence", DT_LONG},
      {u"float_sequence", DT_FLOAT},   {u"double_sequence", DT_DOUBLE}, {u"time_sequence", DT_DATE},
      {u"string_sequence", DT_STRING},
  };
  for (const auto& [name, type] : sequences) {
    auto* sequence = dynamic_cast<E_xx_sequence*>(&Entity(name));
    // Has to be an ASSERT, because the next line dereferences the result of the cast.
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->DataType(), type);
  }
  // Names are compared without regard to case; the default entity stays.
  EXPECT_EQ(&Entity(u"Rsx_Channel"), &Entity(u"rsx_channel"));
  // Six entities checked by class, seven sequences and the default entity make 14. A new entity
  // has to be counted here too.
  EXPECT_EQ(Model().Entities().size(), 14u);
  EXPECT_EQ(&Entity(u"no such entity"), &Model().FindEntity(u""));
}

TEST_F(ModelObject, BuildingTheEntitiesTwiceRaises42) {
  NewModel();
  // NewModel has already built the entities through the same container, so this second call is
  // refused.
  EXPECT_EQ(CodeOf([&] { Model().CreateModel(container_); }), eErrRefused);
}

TEST_F(ModelObject, RegisteringRefusesNullAndTwiceUsedNames) {
  NewModel();
  EXPECT_EQ(CodeOf([&] { Model().RegisterEntity(u"x", nullptr); }), eErrUnknownEntity);
  EXPECT_EQ(CodeOf([&] {
              // The upper-case spelling collides with rsx_root because names are compared without
              // regard to case.
              Model().RegisterEntity(u"RSX_ROOT", std::make_unique<EntityElem>(&Model(), nullptr));
            }),
            eErrRefused);
}

TEST_F(ModelObject, AttachModelNeedsTheExactModelAddress) {
  struct Case {
    std::vector<std::u16string> registered;
    uint32_t code;
  };
  const std::u16string address(kModelAddress);
  // Code 0 means that the attachment succeeds. A trailing slash or another version number is
  // refused, so the address is matched whole; in the last case a foreign model registered first
  // does not get in the way.
  const std::vector<Case> cases = {
      {{}, eErrRefused},
      {{address + u"/"}, eErrRefused},
      {{u"http://localhost/DataModels/QDX/RSX/1_1"}, eErrRefused},
      {{u"http://elsewhere/model", address}, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a container of its own, since addresses registered for one case would
    // otherwise satisfy the next.
    psm::host::ModelContainer* container = psm::host::ModelContainer::Create(*services_);
    for (const auto& a : c.registered) container->RegisterModel(a, u"");
    NewModel({}, false);
    EXPECT_EQ(CodeOf([&] { Model().AttachModel(container); }), c.code);
    // A successful attachment switches the model to model-only mode, and a refused one leaves the
    // mode off.
    EXPECT_EQ(Model().IsModelOnly(), c.code == 0);
    if (c.code == 0) {
      EXPECT_EQ(Entity(u"rsx_root").GetInstanceCount(nullptr), 0u);
    }
    // The model goes first, so that it does not outlive the container it was attached to.
    DropModel();
    container->Release();
  }
}

// Model-only exactly when the root adapter creates a new file from the
// same text: an element named model (exact case) with the model address.
TEST_F(ModelObject, ParametersAskForANewFileOnlyWithTheModelElement) {
  struct Case {
    std::u16string text;
    bool modelOnly;
  };
  const std::u16string address(kModelAddress);
  // Blanks and tabs around the address are tolerated, and other elements may come before it.
  // Another case of the element name, a missing end tag, a longer address or a bare path
  // containing the word model does not count.
  const std::vector<Case> cases = {
      {u"<model>" + address + u"</model>", true},
      {u"<filename>a.psm</filename>\r\n<model> \t" + address + u" </model>", true},
      {u"<Model>" + address + u"</Model>", false},
      {u"<MODEL>" + address + u"</MODEL>", false},
      {u"<model></model>", false},
      {u"<model>http://localhost/DataModels/QDX/RSX/1_1</model>", false},
      {u"<model>" + address + u"/</model>", false},
      {u"<filename>model.psm</filename>", false},
      {u"/data/model.psm", false},
      {u"<model>" + address, false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // A fresh model brings a fresh root adapter, so the single parameter text expected below
    // belongs to this case.
    NewModel({}, false);
    Model().SetParameters(WString(std::u16string_view(c.text)));
    EXPECT_EQ(Model().IsModelOnly(), c.modelOnly) << std::string(c.text.begin(), c.text.end());
    // The adapter receives the text as it is.
    ASSERT_EQ(root_->parameters.size(), 1u);
    EXPECT_EQ(root_->parameters[0], c.text);
  }
}

TEST_F(ModelObject, ModelOnlyRootHoldsNoInstanceUntilTheHostCreatesOne) {
  NewModel({}, false);
  // The parameters come before CreateModel, so the root entity is already model-only when it is
  // built and does not offer an existing root instance.
  Model().SetParameters(WString(u"<model>http://localhost/DataModels/QDX/RSX/1_0</model>"));
  Model().CreateModel(container_);
  auto& root = dynamic_cast<E_rsx_root&>(Entity(u"rsx_root"));
  EXPECT_TRUE(root.IsModelOnly());
  EXPECT_EQ(root.GetInstanceCount(nullptr), 0u);
  InstElem& created = Create(u"rsx_root");
  // Creating the root ends the entity's model-only state. From then on it counts one instance,
  // which carries a temporary id until it is saved.
  EXPECT_FALSE(root.IsModelOnly());
  EXPECT_EQ(root.GetInstanceCount(nullptr), 1u);
  EXPECT_EQ(IdOf(created), u"#1");
}

TEST_F(ModelObject, WithoutModelOnlyTheFileHasOneRoot) {
  NewModel();
  EXPECT_EQ(Entity(u"rsx_root").GetInstanceCount(nullptr), 1u);
  // A root that comes from the file has the plain id 0, without the # that marks temporary ids.
  EXPECT_EQ(IdOf(Instance(u"rsx_root", u"0")), u"0");
}

TEST_F(ModelObject, TemporaryIdsCountUpAndNameTheirInstanceInAnyKey) {
  NewModel(ThreeChannels);
  // The three instances belong to different entities, yet their ids run #1, #2, #3: one counter
  // serves the whole model.
  InstElem& group = Create(u"rsx_channelgroup");
  InstElem& channel = Create(u"rsx_channel");
  InstElem& third = Create(u"localcolumn");
  EXPECT_EQ(IdOf(group), u"#1");
  EXPECT_EQ(IdOf(channel), u"#2");
  EXPECT_EQ(IdOf(third), u"#3");
  // The entity name around a temporary id plays no part.
  EXPECT_EQ(Model().FindByKey(u"<rsx_root>#3</rsx_root>"), &third);
  EXPECT_EQ(Model().FindByKey(u"<anything>#1</anything>"), &group);
  EXPECT_EQ(Model().MakeKey(&channel), WString(u"<rsx_channel>#2</rsx_channel>"));
}

TEST_F(ModelObject, KeysResolveThroughTheEntityOfTheirElement) {
  NewModel(ThreeChannels);
  InstElem& channel = Instance(u"rsx_channel", u"0 2");
  EXPECT_EQ(Model().MakeKey(&channel), WString(u"<rsx_channel>0 2</rsx_channel>"));

  struct Case {
    const char16_t* key;
    InstElem* expected;
    uint32_t code;
  };
  // Two errors are kept apart. A well-formed key that leads to no instance gives
  // eErrUnknownInstance; text that is no complete element, or a temporary id not handed out, gives
  // eErrInvalidInstance. Where two elements follow each other, the first one decides, here the
  // localcolumn.
  const std::vector<Case> cases = {
      {u"<rsx_channel>0 2</rsx_channel>", &channel, 0},
      {u"<Rsx_Channel>0 2</Rsx_Channel>", &channel, 0},
      {u"<rsx_channelgroup>1</rsx_channelgroup>", &Instance(u"rsx_channelgroup", u"1"), 0},
      {u"<localcolumn>1 0</localcolumn><rsx_root>0</rsx_root>", &Instance(u"localcolumn", u"1 0"),
       0},
      {u"<rsx_channel>5 5</rsx_channel>", nullptr, eErrUnknownInstance},
      // An unknown entity falls back to the default element, which holds
      // no instance.
      {u"<rsx_nothing>0</rsx_nothing>", nullptr, eErrUnknownInstance},
      {u"<rsx_channel>#9</rsx_channel>", nullptr, eErrInvalidInstance},
      {u"rsx_channel 0 2", nullptr, eErrInvalidInstance},
      {u"<rsx_channel>0 2", nullptr, eErrInvalidInstance},
      {u"", nullptr, eErrInvalidInstance},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a lookup that raises leaves null, which is what the failing
    // rows expect.
    InstElem* found = nullptr;
    EXPECT_EQ(CodeOf([&] { found = Model().FindByKey(c.key); }), c.code)
        << std::u16string_view(c.key).size();
    EXPECT_EQ(found, c.expected);
  }
}

TEST_F(ModelObject, StoreGetsANameBesideAWritableFileThatAsksForIt) {
  struct Case {
    bool readOnly;
    bool cacheBesideFile;
    const char16_t* storeName;
  };
  // The name is the file path with ~ appended, and it needs both conditions: a writable file and
  // an adapter that asks for the cache beside it. In the other three combinations the name stays
  // empty.
  const std::vector<Case> cases = {
      {false, true, u"/nowhere/test.psm~"},
      {true, true, u""},
      {false, false, u""},
      {true, false, u""},
  };
  for (const Case& c : cases) {
    NewModel([&](FakeRoot& root) {
      root.readOnly = c.readOnly;
      root.cacheBesideFile = c.cacheBesideFile;
    });
    EXPECT_EQ(root_->opens, 1);
    EXPECT_EQ(Model().ValueCacheStore().GetFileName(), WString(c.storeName));
  }
}

TEST_F(ModelObject, FileNamesComeFromTheRootAdapter) {
  NewModel();
  // The location starts with other text to show that the call replaces it instead of leaving or
  // extending it.
  WString name, path, location(u"x");
  Model().GetFileName(name);
  Model().GetFilePath(path);
  Model().GetLocation(location);
  EXPECT_EQ(name, WString(u"test.psm"));
  EXPECT_EQ(path, WString(u"/nowhere/test.psm"));
  EXPECT_EQ(location, path);
  EXPECT_EQ(Model().GetGlobal(), &Model());
}

// The elements (and the references their caches hold) are gone before the
// root adapter is released.
TEST_F(ModelObject, ElementsGoBeforeTheRootAdapter) {
  NewModel(ThreeChannels);
  InstElem& root = Instance(u"rsx_root", u"0");
  InstElem& group = Create(u"rsx_channelgroup");
  // Fills the root's cache with three handles of the same entity: two groups from the file and one
  // newly created.
  WriteRefs(root, u"channelgroups",
            {&Instance(u"rsx_channelgroup", u"0"), &Instance(u"rsx_channelgroup", u"1"), &group});
  // The entity element's own reference and one per cached handle.
  EXPECT_EQ(ExtraReferences(u"rsx_channelgroup"), 1u + 3u);
  struct Seen {
    psm::host::ModelContainer* container;
    uint32_t references = 0;
  } seen{container_};
  // The hook runs inside FakeRoot::Release before the adapter deletes itself, so it samples the
  // reference count at exactly that moment. Its state travels through releaseContext, as the
  // lambda captures nothing.
  root_->releaseContext = &seen;
  root_->onRelease = [](void* context) {
    auto* s = static_cast<Seen*>(context);
    s->references = s->container->FindEntity(u"rsx_channelgroup")->References();
  };
  DropModel();
  // By then the cached handles and the entity element must have given their references back; had
  // the adapter gone first, the count would still be higher.
  EXPECT_EQ(seen.references, 1u);
}

TEST_F(ModelObject, SaveCommitsAndThenSavesTheRoot) {
  NewModel(ThreeChannels);
  Model().Save();
  EXPECT_EQ(root_->saves, 1);
  // After the save the channel can still be found under the key it had before.
  EXPECT_EQ(IdOf(Instance(u"rsx_channel", u"1 0")), u"1 0");
}

TEST_F(ModelObject, SaveWithoutRootInstanceCommitsNothing) {
  NewModel({}, false);
  Model().SetParameters(WString(u"<model>http://localhost/DataModels/QDX/RSX/1_0</model>"));
  Model().CreateModel(container_);
  InstElem& group = Create(u"rsx_channelgroup");
  // The group was created but there is no root instance to hold it. The adapter is still told to
  // save, yet no group is requested from it, and the group keeps its temporary id.
  Model().Save();
  EXPECT_EQ(root_->saves, 1);
  EXPECT_TRUE(root_->created.empty());
  EXPECT_EQ(IdOf(group), u"#1");
}

}  // namespace
}  // namespace rsx_1_0::test
