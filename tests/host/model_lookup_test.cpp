// Finding entities and attributes by name and index, and the out-parameter
// strings the lookups fill.
#include <gtest/gtest.h>

#include <stdexcept>

#include "DataCache/Values.h"
#include "host/ComPtr.h"
#include "host/ModelContainer.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

class ModelLookupTest : public test::HostTest {
 protected:
  // The container is let go before the base check: as a member it would otherwise live until after
  // TearDown, and its settings object still holds the services object.
  void TearDown() override {
    container_.Reset();
    HostTest::TearDown();
  }

  // Null when no entity has the name. The pointer is compared as it stands, and no test releases
  // it.
  IEntityDa* Find(std::u16string_view name) { return container_->GetEntity(WStringDa(name)); }

  // services_ belongs to the base class and so exists before this initialiser runs. Adopt takes
  // over the reference that Create returns without adding another.
  ComPtr<ModelContainer> container_ =
      ComPtr<ModelContainer>::Adopt(ModelContainer::Create(Services()));
};

TEST_F(ModelLookupTest, EntityNamesIgnoreAsciiCaseOnly) {
  IEntityDa* channel = Find(u"rsx_channel");
  ASSERT_NE(channel, nullptr);
  struct Case {
    const char16_t* name;
    bool found;
  };
  const Case cases[] = {
      {u"RSX_CHANNEL", true},
      {u"Rsx_Channel", true},
      {u"rsx_channel ", false},
      {u" rsx_channel", false},
      {u"rsx_channe", false},
      {u"rsx_channels", false},
      {u"r\u017Fx_channel", false},  // long s folds to s only under full Unicode folding
      {u"", false},
  };
  // Comparing with the pointer found above, not just with non-null, also catches a near name that
  // lands on another entity. The rows one character short and one too long rule out prefix
  // matches.
  for (const Case& c : cases) EXPECT_EQ(Find(c.name), c.found ? channel : nullptr);
  EXPECT_EQ(Find(u"unknown_entity"), nullptr);
}

TEST_F(ModelLookupTest, AttributesByIndexInOrder) {
  IEntityDa* submatrix = Find(u"submatrix");
  ASSERT_NE(submatrix, nullptr);
  const char16_t* const names[] = {u"name", u"measurement", u"number_of_rows", u"local_columns"};
  ASSERT_EQ(submatrix->GetAttributeCount(), 4);
  for (uint32_t i = 0; i < 4; ++i) {
    IAttributeDa* attribute = submatrix->GetAttribute(i);
    ASSERT_NE(attribute, nullptr);
    WStringDa name;
    EXPECT_EQ(attribute->GetName(name).View(), names[i]);
  }
  EXPECT_EQ(submatrix->GetAttribute(4), nullptr);
  // Read as a signed number this index is -1 and would pass a plain test against 4, so the bound
  // has to hold for the unsigned value.
  EXPECT_EQ(submatrix->GetAttribute(UINT32_MAX), nullptr);
}

TEST_F(ModelLookupTest, NameAndBaseNameAreLookedUpSeparately) {
  // A host model whose application names differ from the base names.
  Entity& custom = container_->AddEntity(u"measurement_channel");
  // The returned references are used after further attributes are added, so adding must not move
  // the ones already there.
  Attribute& unit = custom.AddAttribute(u"Unit", u"unit_string", DT_STRING);
  Attribute& first = custom.AddAttribute(u"Values", u"values", DT_DOUBLE);
  // Differs from Values in case only and is still accepted, where an entity name repeated that way
  // throws. By name it stays hidden behind the first; its base name reaches it.
  custom.AddAttribute(u"VALUES", u"values_copy", DT_LONG);

  EXPECT_EQ(custom.FindAttribute(WStringDa(u"unit")), &unit);
  EXPECT_EQ(custom.FindAttribute(WStringDa(u"unit_string")), nullptr);
  EXPECT_EQ(custom.FindAttributeByBaseName(WStringDa(u"UNIT_STRING")), &unit);
  EXPECT_EQ(custom.FindAttributeByBaseName(WStringDa(u"unit")), nullptr);
  // The first of two attributes of one name (case ignored) is found.
  EXPECT_EQ(custom.FindAttribute(WStringDa(u"values")), &first);
  EXPECT_EQ(custom.FindAttributeByBaseName(WStringDa(u"Values_Copy"))->GetDataType(), DT_LONG);
  EXPECT_EQ(custom.FindAttribute(WStringDa(u"")), nullptr);

  WStringDa text;
  EXPECT_EQ(unit.GetName(text).View(), u"Unit");
  EXPECT_EQ(unit.GetBaseName(text).View(), u"unit_string");
  EXPECT_EQ(container_->GetEntity(WStringDa(u"Measurement_Channel")), &custom);
}

TEST_F(ModelLookupTest, OutParameterStringsAreReplacedAndReturned) {
  IEntityDa* root = Find(u"rsx_root");
  ASSERT_NE(root, nullptr);
  IAttributeDa* groups = root->FindAttribute(WStringDa(u"channelgroups"));
  ASSERT_NE(groups, nullptr);
  // Longer and shorter old contents: the block is reused or grown.
  for (const char16_t* old : {u"", u"x", u"a text much longer than any name of the model"}) {
    WStringDa out{std::u16string_view(old)};
    EXPECT_EQ(&root->GetName(out), &out);
    EXPECT_EQ(out.View(), u"rsx_root");
    // The long old text had a 'u' at position 8. The terminator has to be written there, or CStr
    // would run on into old characters.
    EXPECT_EQ(out.CStr()[out.Size()], u'\0');
    out.Assign(old);
    EXPECT_EQ(&groups->GetName(out), &out);
    EXPECT_EQ(out.View(), u"channelgroups");
    out.Assign(old);
    EXPECT_EQ(&groups->GetBaseName(out), &out);
    EXPECT_EQ(out.View(), u"channelgroups");
  }
}

TEST_F(ModelLookupTest, EntitiesAreDefinedOnce) {
  EXPECT_THROW(container_->AddEntity(u"RSX_ROOT"), std::invalid_argument);
  // The refused name must not leave an entry behind, so the count stays that of the schema.
  EXPECT_EQ(container_->EntityCount(), 13u);

  ComPtr<ModelContainer> empty =
      ComPtr<ModelContainer>::Adopt(ModelContainer::CreateEmpty(Services()));
  EXPECT_EQ(empty->EntityCount(), 0u);
  EXPECT_EQ(empty->GetEntity(WStringDa(u"rsx_root")), nullptr);
  Entity& own = empty->AddEntity(u"rsx_root");
  EXPECT_EQ(own.GetAttributeCount(), 0);
  EXPECT_EQ(own.GetAttribute(0), nullptr);
  EXPECT_EQ(empty->GetEntity(WStringDa(u"rsx_root")), &own);
}

}  // namespace
}  // namespace psm::host
