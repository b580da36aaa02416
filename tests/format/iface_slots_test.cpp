// Pins the order of the virtual operations of the format data interfaces.
// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its vtable entry. A virtual destructor takes two
// entries (complete and deleting), so operation n of the documented order
// (the destructor being operation 0) lies in entry n + 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "format/ChunkReader.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRegisterComment.h"
#include "format/IRootData.h"
#include "format/IRsxBase.h"
#include "tests/support/VtableSlots.h"

namespace rsx_1_0 {
namespace {

using psm::testing::CheckSlots;
using psm::testing::SlotCase;

// Entries 0 and 1 are the virtual destructor, documented as operation 0.
#define SLOT(Class, Op, n)                                          \
  SlotCase {                                                        \
#Class "::" #Op, psm::testing::VtableEntryOf(&Class::Op) - 1, n \
  }

TEST(FormatInterfaceSlots, Base) {
  CheckSlots({
      SLOT(IRsxBase, GetName, 1),
      SLOT(IRsxBase, GetAttribute, 2),
      SLOT(IRsxBase, GetInstanceAttributeCount, 3),
      SLOT(IRsxBase, GetInstanceAttribute, 4),
      SLOT(IRsxBase, SetAttribute, 5),
      SLOT(IRsxBase, SetInstanceAttribute, 6),
      SLOT(IRsxBase, SetSubmatrixAttribute, 7),
  });
}

TEST(FormatInterfaceSlots, Root) {
  CheckSlots({
      SLOT(IRootData, GetName, 1),
      SLOT(IRootData, SetSubmatrixAttribute, 7),
      SLOT(IRootData, Release, 8),
      SLOT(IRootData, Open, 9),
      SLOT(IRootData, SetParameters, 10),
      SLOT(IRootData, SetNumericOption, 11),
      SLOT(IRootData, Reserved12, 12),
      SLOT(IRootData, Save, 13),
      SLOT(IRootData, GetGroupCount, 14),
      SLOT(IRootData, GetGroup, 15),
      SLOT(IRootData, GetGroupForWrite, 16),
      SLOT(IRootData, CreateGroup, 17),
      SLOT(IRootData, GetFileName, 18),
      SLOT(IRootData, GetFilePath, 19),
      SLOT(IRootData, Reserved20, 20),
      SLOT(IRootData, GetRegisterComment, 21),
      SLOT(IRootData, GetRegisterCommentCount, 22),
      SLOT(IRootData, IsReadOnly, 23),
      SLOT(IRootData, CacheBesideFile, 24),
      SLOT(IRootData, SupportsBulkTransfer, 25),
  });
}

TEST(FormatInterfaceSlots, Group) {
  CheckSlots({
      SLOT(IGroupData, GetInstanceAttribute, 4),
      SLOT(IGroupData, CreateChannel, 8),
      SLOT(IGroupData, GetChannelCount, 9),
      SLOT(IGroupData, GetChannel, 10),
      SLOT(IGroupData, GetChannelForWrite, 11),
      SLOT(IGroupData, CreateChunkReader, 12),
      SLOT(IGroupData, WantsPreload, 13),
  });
}

TEST(FormatInterfaceSlots, Channel) {
  CheckSlots({
      SLOT(IChannelData, SetAttribute, 5),
      SLOT(IChannelData, GetValueCount, 8),
      SLOT(IChannelData, IsImplicitLinear, 9),
      SLOT(IChannelData, GetDataType, 10),
      SLOT(IChannelData, GetValues, 11),
      SLOT(IChannelData, GetFlagCount, 12),
      SLOT(IChannelData, GetFlags, 13),
      SLOT(IChannelData, SetValues, 14),
      SLOT(IChannelData, SetFlags, 15),
  });
}

TEST(FormatInterfaceSlots, ChunkReaderAndRegisterComment) {
  CheckSlots({
      SLOT(ChunkReader, Read, 1),
      SLOT(IRegisterComment, GetName, 1),
      SLOT(IRegisterComment, GetDescription, 2),
      SLOT(IRegisterComment, GetIndex, 3),
  });
}

// Single inheritance from the base, no data members, destruction through the
// interface.
static_assert(std::is_base_of_v<IRsxBase, IRootData>);
static_assert(std::is_base_of_v<IRsxBase, IGroupData>);
static_assert(std::is_base_of_v<IRsxBase, IChannelData>);
static_assert(sizeof(IRsxBase) == sizeof(void*));
static_assert(sizeof(IRootData) == sizeof(void*));
static_assert(sizeof(IGroupData) == sizeof(void*));
static_assert(sizeof(IChannelData) == sizeof(void*));
static_assert(sizeof(ChunkReader) == sizeof(void*));
static_assert(std::has_virtual_destructor_v<IRsxBase>);
static_assert(std::has_virtual_destructor_v<ChunkReader>);
static_assert(std::has_virtual_destructor_v<IRegisterComment>);
// The root is destroyed through Release only.
static_assert(!std::is_destructible_v<IRootData>);
static_assert(std::is_destructible_v<IGroupData> && std::is_destructible_v<IChannelData>);

}  // namespace
}  // namespace rsx_1_0
