// Reference counts of the model objects: what the plug-in keeps with AddRef
// outlives the container, attributes live and die with their entity, and
// every object answers QueryInterface as COM does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DataCache/EntryPoints.h"
#include "DataCache/Types.h"
#include "DataCache/Values.h"
#include "host/InstanceBuffer.h"
#include "host/InstanceSource.h"
#include "host/ModelContainer.h"
#include "host/Settings.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

using ModelLifetimeTest = test::HostTest;

// Follows reference counts through the container, its entities, attributes and models. Lookups
// return borrowed pointers, so a test that wants to keep an object calls AddRef before it releases
// the container, and then uses the object on its own. Attributes have no count of their own but
// forward to their entity. The last test runs one QueryInterface sequence over a table of objects
// and compares the counts before and after.
TEST_F(ModelLifetimeTest, ContainerCountsFromOne) {
  ModelContainer* container = ModelContainer::Create(Services());
  EXPECT_EQ(container->References(), 1u);
  // The container's settings hold the services object.
  EXPECT_EQ(Services().References(), 2u);
  EXPECT_EQ(container->AddRef(), 2u);
  EXPECT_EQ(container->Release(), 1u);
  EXPECT_EQ(container->Release(), 0u);
  // Destroying the container also released its settings, and with them the second reference to the
  // services object.
  EXPECT_EQ(Services().References(), 1u);
}

TEST_F(ModelLifetimeTest, KeptEntityOutlivesTheContainer) {
  ModelContainer* container = ModelContainer::Create(Services());
  IEntityDa* channel = container->GetEntity(WStringDa(u"rsx_channel"));
  ASSERT_NE(channel, nullptr);
  // Borrowed: the lookup adds no reference.
  EXPECT_EQ(static_cast<Entity*>(channel)->References(), 1u);
  EXPECT_EQ(channel->AddRef(), 2u);
  // The container reaches zero although an entity is still kept, so an entity does not hold its
  // container. It only gives up its own reference, taking the entity from 2 to 1.
  EXPECT_EQ(container->Release(), 0u);

  WStringDa name;
  EXPECT_EQ(channel->GetName(name).View(), u"rsx_channel");
  IAttributeDa* group = channel->FindAttribute(WStringDa(u"group"));
  ASSERT_NE(group, nullptr);
  // The attributes are still there, and their way back to the entity works without the container.
  EXPECT_EQ(group->GetEntity(), channel);
  EXPECT_EQ(channel->Release(), 0u);
}

TEST_F(ModelLifetimeTest, AttributesShareTheirEntitysCount) {
  ModelContainer* container = ModelContainer::Create(Services());
  // The cast is needed because the test reads References, which it takes from the concrete class.
  auto* localColumn = static_cast<Entity*>(container->GetEntity(WStringDa(u"localcolumn")));
  ASSERT_NE(localColumn, nullptr);
  IAttributeDa* values = localColumn->FindAttributeByBaseName(WStringDa(u"values"));
  ASSERT_NE(values, nullptr);
  // The call on the attribute returns the entity's new count: 1 from the container plus 1 kept
  // here.
  EXPECT_EQ(values->AddRef(), 2u);
  EXPECT_EQ(localColumn->References(), 2u);

  // The kept attribute keeps the entity, and GetEntity's answer, alive.
  EXPECT_EQ(container->Release(), 0u);
  IEntityDa* owner = values->GetEntity();
  EXPECT_EQ(owner, localColumn);
  WStringDa name;
  EXPECT_EQ(owner->GetName(name).View(), u"localcolumn");
  EXPECT_EQ(values->GetDataType(), DT_ID);
  // This last release through the attribute destroys the entity and the attribute with it, so
  // neither pointer may be used afterwards.
  EXPECT_EQ(values->Release(), 0u);
}

TEST_F(ModelLifetimeTest, KeptModelOutlivesTheContainer) {
  ModelContainer* container = ModelContainer::Create(Services());
  container->AddModel(WStringDa(kModelAddress), WStringDa());
  IModelDa* model = container->GetModel(0);
  ASSERT_NE(model, nullptr);
  // GetModel added no reference, so this one makes 2: the container's and the test's.
  EXPECT_EQ(model->AddRef(), 2u);
  EXPECT_EQ(container->Release(), 0u);
  WStringDa address;
  EXPECT_EQ(model->GetAddress(address).View(), kModelAddress);
  EXPECT_EQ(model->Release(), 0u);
}

// Every host object: IUnknown's identifier gives the object itself with a
// reference added; an identifier it does not serve gives null and
// E_NOINTERFACE; a null out-pointer is refused.
TEST_F(ModelLifetimeTest, QueryInterfaceAsCom) {
  ModelContainer* container = ModelContainer::Create(Services());
  container->AddModel(WStringDa(kModelAddress), WStringDa());
  // The entity is borrowed from the container, as are the attribute, model and settings in the
  // table. None is released by the test, and all depend on the container living to the end.
  Entity* entity = container->FindEntity(u"rsx_root");
  InstanceSource* source = InstanceSource::Create(Services());
  InstanceBuffer* buffer = InstanceBuffer::Create(Services());
  struct Object {
    const char* name;
    IUnknownDa* unknown;
    // Each row brings its own way to read a count. The attribute's row reads the entity's, because
    // the two share one.
    std::function<uint32_t()> references;
  };
  const Object objects[] = {
      {"container", container, [&] { return container->References(); }},
      {"entity", entity, [&] { return entity->References(); }},
      {"attribute", &entity->AttributeAt(0), [&] { return entity->References(); }},
      {"model", container->GetModel(0),
       [&] { return static_cast<Model*>(container->GetModel(0))->References(); }},
      {"settings", &container->GetSettings(),
       [&] { return container->GetSettings().References(); }},
      {"source", source, [&] { return source->References(); }},
      {"buffer", buffer, [&] { return buffer->References(); }},
  };
  for (const Object& object : objects) {
    SCOPED_TRACE(object.name);
    const uint32_t before = object.references();
    void* out = nullptr;
    ASSERT_EQ(object.unknown->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, object.unknown);
    EXPECT_EQ(object.references(), before + 1);
    // Gives back the reference the successful query added; without it the final releases would not
    // reach zero.
    object.unknown->Release();

    // A pointer that is not null goes in, so the check below shows that the failed query really
    // wrote null.
    out = &out;
    EXPECT_EQ(object.unknown->QueryInterface(IID_IInterface, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object.unknown->QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);
    // Neither failed query may add a reference, so the count is back where it started.
    EXPECT_EQ(object.references(), before);
  }
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(source->Release(), 0u);
  EXPECT_EQ(container->Release(), 0u);
}

}  // namespace
}  // namespace psm::host
