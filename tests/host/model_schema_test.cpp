// The rsx model as the container defines it: every entity the plug-in asks
// for, every attribute and relation name it answers, with the data types the
// plug-in relies on (DT_ID marks a relation).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DataCache/Values.h"
#include "host/ComPtr.h"
#include "host/ModelContainer.h"
#include "host/RsxSchema.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

// Cuts each 16-bit unit down to one char, which keeps the text only for ASCII. That is enough
// here: the result goes into failure messages and is never compared.
std::string Narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

// One row for each attribute, with the entity name repeated. The rows are looked up by name, so
// their order within the table is not what the tests check.
struct Expected {
  const char16_t* entity;
  const char16_t* attribute;
  uint32_t type;
};

// Written out here on its own, so that a change to the schema table shows.
const Expected kModel[] = {
    {u"rsx_root", u"name", DT_STRING},
    {u"rsx_root", u"channelgroups", DT_ID},
    {u"rsx_root", u"registercomments", DT_ID},
    {u"rsx_root", u"instance_attributes", DT_STRING},
    {u"rsx_root", u"description", DT_STRING},
    {u"rsx_root", u"author", DT_STRING},
    {u"rsx_root", u"datetime", DT_DATE},
    {u"rsx_channelgroup", u"name", DT_STRING},
    {u"rsx_channelgroup", u"channels", DT_ID},
    {u"rsx_channelgroup", u"submatrices", DT_ID},
    {u"rsx_channelgroup", u"root", DT_ID},
    {u"rsx_channelgroup", u"instance_attributes", DT_STRING},
    {u"rsx_channel", u"name", DT_STRING},
    {u"rsx_channel", u"datatype", DT_STRING},
    {u"rsx_channel", u"group", DT_ID},
    {u"rsx_channel", u"local_columns", DT_ID},
    {u"rsx_channel", u"instance_attributes", DT_STRING},
    {u"rsx_channel", u"unit_string", DT_STRING},
    {u"submatrix", u"name", DT_STRING},
    {u"submatrix", u"measurement", DT_ID},
    {u"submatrix", u"number_of_rows", DT_LONG},
    {u"submatrix", u"local_columns", DT_ID},
    {u"localcolumn", u"name", DT_STRING},
    {u"localcolumn", u"measurement_quantity", DT_ID},
    {u"localcolumn", u"submatrix", DT_ID},
    {u"localcolumn", u"sequence_representation", DT_STRING},
    {u"localcolumn", u"global_flag", DT_SHORT},
    {u"localcolumn", u"independent", DT_SHORT},
    {u"localcolumn", u"values", DT_ID},
    {u"localcolumn", u"flags", DT_SHORT},
    {u"localcolumn", u"generation_parameters", DT_DOUBLE},
    {u"registercomment", u"name", DT_STRING},
    {u"registercomment", u"description", DT_STRING},
    {u"registercomment", u"index", DT_LONG},
    {u"registercomment", u"root", DT_ID},
    {u"byte_sequence", u"values", DT_BYTE},
    {u"short_sequence", u"values", DT_SHORT},
    {u"long_sequence", u"values", DT_LONG},
    {u"float_sequence", u"values", DT_FLOAT},
    {u"double_sequence", u"values", DT_DOUBLE},
    {u"time_sequence", u"values", DT_DATE},
    {u"string_sequence", u"values", DT_STRING},
};

// The order in which the plug-in registers its entities.
const char16_t* const kEntityOrder[] = {
    u"rsx_root",        u"rsx_channelgroup", u"rsx_channel",     u"submatrix",
    u"localcolumn",     u"registercomment",  u"byte_sequence",   u"short_sequence",
    u"long_sequence",   u"float_sequence",   u"double_sequence", u"time_sequence",
    u"string_sequence",
};

class ModelSchemaTest : public test::HostTest {
 protected:
  // Members die only after TearDown, so the container is released here, before the base class
  // counts what still refers to the services object.
  void TearDown() override {
    container_.Reset();
    HostTest::TearDown();
  }

  // A fresh container for each test, already holding the schema's entities but no model.
  ComPtr<ModelContainer> container_ =
      ComPtr<ModelContainer>::Adopt(ModelContainer::Create(Services()));
};

TEST_F(ModelSchemaTest, EveryEntityInRegistrationOrder) {
  // Stops the test on a mismatch, since the loop below indexes EntityAt with the expected count.
  ASSERT_EQ(container_->EntityCount(), std::size(kEntityOrder));
  for (size_t i = 0; i < std::size(kEntityOrder); ++i) {
    SCOPED_TRACE(Narrow(kEntityOrder[i]));
    EXPECT_EQ(container_->EntityAt(i).Name(), kEntityOrder[i]);
    IEntityDa* entity = container_->GetEntity(WStringDa(kEntityOrder[i]));
    // The index and the name must lead to the same object, not to two with equal names.
    EXPECT_EQ(entity, &container_->EntityAt(i));
  }
}

TEST_F(ModelSchemaTest, EveryAttributeWithItsType) {
  // Counts the table's rows by entity; a new key starts at 0, so rsx_root ends at 7. The second
  // loop holds these counts against the model.
  std::map<std::u16string, size_t> perEntity;
  for (const Expected& e : kModel) {
    // The same checks run for every row, so the trace names the row that failed, for example
    // rsx_root.name.
    SCOPED_TRACE(Narrow(e.entity) + "." + Narrow(e.attribute));
    ++perEntity[e.entity];
    IEntityDa* entity = container_->GetEntity(WStringDa(e.entity));
    // An absent entity ends the whole test here rather than only this row, because the next call
    // goes through the pointer.
    ASSERT_NE(entity, nullptr);
    IAttributeDa* attribute = entity->FindAttribute(WStringDa(e.attribute));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->GetDataType(), e.type);
    // The plug-in compares base names in some places and names in others.
    EXPECT_EQ(entity->FindAttributeByBaseName(WStringDa(e.attribute)), attribute);
    WStringDa text;
    EXPECT_EQ(attribute->GetName(text).View(), e.attribute);
    EXPECT_EQ(attribute->GetBaseName(text).View(), e.attribute);
    EXPECT_EQ(attribute->GetEntity(), entity);
  }
  // Nothing beyond the table.
  for (const auto& [name, count] : perEntity) {
    SCOPED_TRACE(Narrow(name));
    // The rows above show that nothing is lacking, but an additional attribute would pass them
    // unseen. Equal counts close that gap: seven rows for rsx_root allow exactly seven attributes.
    EXPECT_EQ(container_->GetEntity(WStringDa(name))->GetAttributeCount(),
              static_cast<int32_t>(count));
  }
  // Thirteen names on both sides. An entity without any row would have been skipped by the loops
  // above.
  EXPECT_EQ(perEntity.size(), std::size(kEntityOrder));
}

TEST_F(ModelSchemaTest, RelationsAreExactlyTheReferenceAttributes) {
  // Only entities with relations are listed. The sequence entities are left out, which the
  // comparison below reads as an empty set.
  const std::map<std::u16string, std::set<std::u16string>> relations = {
      {u"rsx_root", {u"channelgroups", u"registercomments"}},
      {u"rsx_channelgroup", {u"channels", u"submatrices", u"root"}},
      {u"rsx_channel", {u"group", u"local_columns"}},
      {u"submatrix", {u"measurement", u"local_columns"}},
      {u"localcolumn", {u"measurement_quantity", u"submatrix", u"values"}},
      {u"registercomment", {u"root"}},
  };
  for (size_t i = 0; i < container_->EntityCount(); ++i) {
    Entity& entity = container_->EntityAt(i);
    std::set<std::u16string> found;
    for (int32_t a = 0; a < entity.GetAttributeCount(); ++a) {
      IAttributeDa* attribute = entity.GetAttribute(static_cast<uint32_t>(a));
      ASSERT_NE(attribute, nullptr);
      WStringDa name;
      // GetName writes into name and returns it, so the text is copied into the set before name
      // goes out of scope.
      if (attribute->GetDataType() == DT_ID)
        found.insert(std::u16string(attribute->GetName(name).View()));
    }
    const auto expected = relations.find(std::u16string(entity.Name()));
    // An entity absent from the map must have no DT_ID attribute: for byte_sequence, whose only
    // attribute is DT_BYTE, both sides are empty.
    EXPECT_EQ(found, expected == relations.end() ? std::set<std::u16string>() : expected->second)
        << Narrow(entity.Name());
  }
}

TEST_F(ModelSchemaTest, ContainerFollowsTheSchemaTable) {
  // The table other host programs read is the one the container was built from.
  const auto entities = RsxEntities();
  // Sizes are asserted first at both levels because entities and attributes are then compared by
  // position, which also fixes their order.
  ASSERT_EQ(entities.size(), container_->EntityCount());
  for (size_t i = 0; i < entities.size(); ++i) {
    Entity& entity = container_->EntityAt(i);
    EXPECT_EQ(entity.Name(), entities[i].name);
    ASSERT_EQ(entity.AttributeCount(), entities[i].attributes.size());
    for (size_t a = 0; a < entity.AttributeCount(); ++a) {
      EXPECT_EQ(entity.AttributeAt(a).Name(), entities[i].attributes[a].name);
      EXPECT_EQ(entity.AttributeAt(a).DataType(), entities[i].attributes[a].type);
    }
  }
}

TEST_F(ModelSchemaTest, NoModelRegisteredBeforeThePlugInDoes) {
  // Building the container defines entities only; the list of models stays empty until a model is
  // added.
  EXPECT_EQ(container_->GetModelCount(), 0);
}

}  // namespace
}  // namespace psm::host
