/*
 * Drives the handle that PluginInstanceImp::Create makes from a host entity and an element
 * pointer. CountingEntity plays the host side and exposes its reference count, so the tests can
 * see that a handle takes one reference when created and gives it back with its last Release. A
 * new handle starts with one reference of its own, which the test has to release. The elements are
 * invented addresses, good for comparing but not for reading.
 */
#include <gtest/gtest.h>

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/PluginInstanceImp.h"

namespace {

using namespace DataCache;
using rsx_1_0::PluginInstanceImp;

// A host entity handle that counts references and answers its name.
class CountingEntity final : public IEntityDa {
 public:
  explicit CountingEntity(std::u16string_view name) : name_(name) {}
  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++references; }
  // Does not delete at 0: the entities live on the test's stack, and their count is read after the
  // handles are gone.
  uint32_t Release() override { return --references; }
  WStringDa& GetName(WStringDa& out) override {
    out.Assign(name_);
    return out;
  }
  int32_t GetAttributeCount() override { return 0; }
  IAttributeDa* GetAttribute(uint32_t) override { return nullptr; }
  IAttributeDa* FindAttribute(const WStringDa&) override { return nullptr; }
  IAttributeDa* FindAttributeByBaseName(const WStringDa&) override { return nullptr; }

  // Starts at 0 and not at 1, so the number is exactly what the handles hold.
  uint32_t references = 0;

 private:
  std::u16string name_;
};

// The result points to no object and must not be dereferenced.
rsx_1_0::InstElem* FakeElement(uintptr_t n) {
  return reinterpret_cast<rsx_1_0::InstElem*>(n);
}

TEST(PluginInstance, LifecycleHoldsOneEntityReference) {
  CountingEntity entity(u"rsx_channel");
  IPluginInstanceDa* handle = PluginInstanceImp::Create(&entity, FakeElement(8));
  EXPECT_EQ(1u, entity.references);
  // The handle's own count moves to 2 and back while the entity's stays at 1: further references
  // to the handle are not passed on.
  EXPECT_EQ(2u, handle->AddRef());
  EXPECT_EQ(1u, handle->Release());
  EXPECT_EQ(1u, entity.references);

  WStringDa name;
  EXPECT_EQ(&name, &handle->GetEntityName(name));
  EXPECT_EQ(u"rsx_channel", name.View());
  // Starts with other text to show that GetText clears it.
  WStringDa text(u"old");
  handle->GetText(text);
  EXPECT_EQ(u"", text.View());
  EXPECT_EQ(&entity, handle->GetEntity());
  EXPECT_EQ(static_cast<void*>(FakeElement(8)), handle->GetElement());
  EXPECT_EQ(0u, handle->ReservedValue());
  EXPECT_EQ(0u, handle->GetTag());
  handle->SetTag(42);
  EXPECT_EQ(42u, handle->GetTag());

  EXPECT_EQ(0u, handle->Release());
  EXPECT_EQ(0u, entity.references) << "the last release gives the entity back";
}

TEST(PluginInstance, QueryInterface) {
  CountingEntity entity(u"e");
  IPluginInstanceDa* handle = PluginInstanceImp::Create(&entity, FakeElement(8));
  void* out = nullptr;
  // Each successful query adds a reference to the handle. With the one from Create that makes
  // three, hence the three releases at the end; the refused query adds none and sets the pointer
  // to null.
  EXPECT_EQ(S_OK, handle->QueryInterface(IID_IPluginInstanceDa, &out));
  EXPECT_EQ(handle, out);
  EXPECT_EQ(S_OK, handle->QueryInterface(IID_IUnknown, &out));
  EXPECT_EQ(handle, out);
  EXPECT_EQ(E_NOINTERFACE, handle->QueryInterface(IID_IInterface, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(2u, handle->Release());
  EXPECT_EQ(1u, handle->Release());
  EXPECT_EQ(0u, handle->Release());
}

TEST(PluginInstance, NullEntityRaises22) {
  try {
    PluginInstanceImp::Create(nullptr, FakeElement(8));
    // Reached only if Create returns instead of raising.
    ADD_FAILURE();
  } catch (cErrCodeDa code) {
    EXPECT_EQ(eErrNoEntityHandle, code);
  }
}

TEST(PluginInstance, IsSame) {
  CountingEntity entityA(u"a"), entityB(u"b");
  struct Case {
    IEntityDa* entity1;
    uintptr_t element1;
    uint64_t tag1;
    IEntityDa* entity2;
    uintptr_t element2;
    uint64_t tag2;
    bool same;
  };
  // Entity and element must match in any case. A tag of 0 matches whatever the other handle has,
  // so 5 and 0 are the same, but 5 and 6 are not.
  const Case cases[] = {
      {&entityA, 8, 0, &entityA, 8, 0, true},
      {&entityA, 8, 5, &entityA, 8, 0, true},  // either tag 0
      {&entityA, 8, 0, &entityA, 8, 5, true},
      {&entityA, 8, 5, &entityA, 8, 5, true},
      {&entityA, 8, 5, &entityA, 8, 6, false},   // both tags set and different
      {&entityA, 8, 0, &entityA, 16, 0, false},  // other element
      {&entityA, 8, 0, &entityB, 8, 0, false},   // other entity
  };
  for (const Case& c : cases) {
    IPluginInstanceDa* one = PluginInstanceImp::Create(c.entity1, FakeElement(c.element1));
    IPluginInstanceDa* two = PluginInstanceImp::Create(c.entity2, FakeElement(c.element2));
    one->SetTag(c.tag1);
    two->SetTag(c.tag2);
    EXPECT_EQ(c.same, one->IsSame(two));
    // Asked in both directions, since the answer must not depend on which handle is asked.
    EXPECT_EQ(c.same, two->IsSame(one));
    one->Release();
    two->Release();
  }
  EXPECT_EQ(0u, entityA.references);
  EXPECT_EQ(0u, entityB.references);
}

}  // namespace
