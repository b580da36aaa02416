// Pins the slot number of every operation of the host interface. Under the
// Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte
// offset of its vtable entry, so the slot follows from the pointer alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DataCache/Errors.h"
#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IHostServicesDa.h"
#include "DataCache/IInterface.h"
#include "DataCache/IPluginInstanceDa.h"
#include "tests/support/VtableSlots.h"

namespace {

using namespace DataCache;
using namespace DataCache::plugin;

using psm::testing::CheckSlots;
using psm::testing::SlotCase;

// Host-facing interfaces have no virtual destructor: slot N is entry N.
#define SLOT(Class, Op, n)                                      \
  SlotCase {                                                    \
#Class "::" #Op, psm::testing::VtableEntryOf(&Class::Op), n \
  }

// A slot is a position, so adding, removing or reordering a virtual function shifts every later
// one, and a host built against the old order would call the wrong function. SLOT takes the
// address of an operation by its bare name, so an operation listed here must not be overloaded.
TEST(Slots, HostServicesAndInstanceHandle) {
  CheckSlots({
      SLOT(IHostServicesDa, QueryInterface, 0),
      SLOT(IHostServicesDa, AddRef, 1),
      SLOT(IHostServicesDa, Release, 2),
      SLOT(IHostServicesDa, Allocate, 4),
      SLOT(IHostServicesDa, Free, 5),
      SLOT(IPluginInstanceDa, GetText, 3),
      SLOT(IPluginInstanceDa, GetElement, 4),
      SLOT(IPluginInstanceDa, GetEntityName, 5),
      SLOT(IPluginInstanceDa, GetEntity, 6),
      SLOT(IPluginInstanceDa, ReservedValue, 7),
      SLOT(IPluginInstanceDa, GetTag, 8),
      SLOT(IPluginInstanceDa, SetTag, 9),
      SLOT(IPluginInstanceDa, IsSame, 10),
  });
}

// IInterface is listed without a gap from 0 to 30, so a change of order anywhere in that range
// fails. The Reserved entries are listed because they hold places: without Reserved5, CreateModel
// would move from 6 to 5 and everything after it would follow.
TEST(Slots, Driver) {
  CheckSlots({
      SLOT(IInterface, QueryInterface, 0),
      SLOT(IInterface, AddRef, 1),
      SLOT(IInterface, Release, 2),
      SLOT(IInterface, SetParameters, 3),
      SLOT(IInterface, Open, 4),
      SLOT(IInterface, Reserved5, 5),
      SLOT(IInterface, CreateModel, 6),
      SLOT(IInterface, AttachModel, 7),
      SLOT(IInterface, Save, 8),
      SLOT(IInterface, Reserved9, 9),
      SLOT(IInterface, QueryCapability, 10),
      SLOT(IInterface, GetInstanceCount, 11),
      SLOT(IInterface, GetInstances, 12),
      SLOT(IInterface, CreateInstance, 13),
      SLOT(IInterface, DeleteInstance, 14),
      SLOT(IInterface, IsInstanceValid, 15),
      SLOT(IInterface, GetValueCount, 16),
      SLOT(IInterface, GetValues, 17),
      SLOT(IInterface, SetValues, 18),
      SLOT(IInterface, StoreInstance, 19),
      SLOT(IInterface, LoadInstance, 20),
      SLOT(IInterface, ResizeValues, 21),
      SLOT(IInterface, SetInstanceAttribute, 22),
      SLOT(IInterface, GetInstanceAttribute, 23),
      SLOT(IInterface, GetInstanceAttributes, 24),
      SLOT(IInterface, SetInstanceAttributes, 25),
      SLOT(IInterface, DeleteInstanceAttribute, 26),
      SLOT(IInterface, LoadAllInstances, 27),
      SLOT(IInterface, Reserved28, 28),
      SLOT(IInterface, GetKey, 29),
      SLOT(IInterface, GetInstanceByKey, 30),
      SLOT(IInfo, GetFileNames, 3),
      SLOT(IInfo, GetPath, 4),
      SLOT(IInfo, GetLocation, 5),
  });
}

// Each interface numbers its own operations from 3, after the three inherited at 0 to 2. Reserved4
// separates NeedsPreload from NeedsPreload2, so these sit at 3 and 5, not side by side.
TEST(Slots, Bulk) {
  CheckSlots({
      SLOT(IBulkChunkStreamFactory, CreateChunkStream, 3),
      SLOT(IBulkPreLoadEventFactory, GetPreLoadEvent, 3),
      SLOT(IBulkPreLoadEvent, NeedsPreload, 3),
      SLOT(IBulkPreLoadEvent, Reserved4, 4),
      SLOT(IBulkPreLoadEvent, NeedsPreload2, 5),
      SLOT(IBulkPreLoadEvent, NeedsPreload3, 6),
      SLOT(IBulkPreLoadEvent, Reserved7, 7),
      SLOT(IBulkChunkStream, QueryInterface, 0),
      SLOT(IBulkChunkStream, ReadChunk, 3),
  });
}

// Only some operations are listed, so the numbers have gaps. An entry far down, such as GetAddress
// at 27, also pins how many entries come before it, inherited ones included, though not their
// order. Equal names in different interfaces are unrelated: GetEntity is 5 in the model container
// and 15 in an attribute.
TEST(Slots, HostObjects) {
  CheckSlots({
      SLOT(IModelContainerDa, QueryInterface, 0),
      SLOT(IModelContainerDa, GetEntity, 5),
      SLOT(IModelContainerDa, AddModel, 15),
      SLOT(IModelContainerDa, GetModelCount, 24),
      SLOT(IModelContainerDa, GetModel, 25),
      SLOT(IModelDa, GetAddress, 27),
      SLOT(IEntityDa, AddRef, 1),
      SLOT(IEntityDa, Release, 2),
      SLOT(IEntityDa, GetName, 3),
      SLOT(IEntityDa, GetAttributeCount, 4),
      SLOT(IEntityDa, GetAttribute, 5),
      SLOT(IEntityDa, FindAttribute, 6),
      SLOT(IEntityDa, FindAttributeByBaseName, 7),
      SLOT(IAttributeDa, GetName, 3),
      SLOT(IAttributeDa, GetBaseName, 4),
      SLOT(IAttributeDa, GetDataType, 5),
      SLOT(IAttributeDa, GetEntity, 15),
      SLOT(IInstanceSourceDa, NextValue, 4),
      SLOT(IInstanceSourceDa, GetInstanceAttributes, 17),
      SLOT(IInstanceBufferDa, AddInstanceAttribute, 4),
      SLOT(IInstanceBufferDa, ClearInstanceAttributes, 5),
      SLOT(IInstanceBufferDa, GetRequests, 6),
      SLOT(IInstanceBufferDa, SetResults, 7),
      SLOT(ISettingsDa, GetSetting, 3),
  });
}

// Both sides read these records straight from memory, so a changed size or offset would make one
// side read the wrong bytes without any compile error.
TEST(Layouts, SharedRecords) {
  // Sizes and offsets of everything that crosses the boundary.
  EXPECT_EQ(24u, sizeof(WStringDa));
  EXPECT_EQ(32u, sizeof(cStatusDa));
  // With text at 8 in a record of 32 bytes, 24 bytes remain, which is exactly the size of a
  // WStringDa.
  EXPECT_EQ(8u, offsetof(cStatusDa, text));
  EXPECT_EQ(32u, sizeof(ToIntMsgDa));
  // The fields lie back to back: 4 bytes, then 2 at offset 4, 2 at offset 6 and 8 at offset 8,
  // which makes 16 without padding.
  EXPECT_EQ(16u, sizeof(GUID));
  EXPECT_EQ(4u, offsetof(GUID, Data2));
  EXPECT_EQ(6u, offsetof(GUID, Data3));
  EXPECT_EQ(8u, offsetof(GUID, Data4));
  // An enum's size follows its underlying type, so changing that type would change every signature
  // and record that carries the code.
  EXPECT_EQ(4u, sizeof(cErrCodeDa));
  // The language leaves the size of bool to the implementation, so it is pinned as well.
  EXPECT_EQ(1u, sizeof(bool));
}

}  // namespace
