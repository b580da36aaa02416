// A format that implements only the operations it must gets the documented
// defaults: read-only, no register comments, no bulk transfer, no chunk
// reader, no pre-load, and every attribute write ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "format/ChunkReader.h"
#include "format/CreateRootData.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "plugin/AttributeValue.h"

namespace rsx_1_0 {
namespace {

using DataCache::AttributeValue;
using hx::dsc::WString;

// The base operations every format must answer: one base attribute "level"
// and one instance attribute "gain", both doubles owned by the object.
template <class Interface>
class Minimal : public Interface {
 public:
  // The flag is optional. With a null pointer, the default, the destruction is not reported. The
  // derived classes inherit this constructor.
  explicit Minimal(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Minimal() override {
    if (destroyed_) *destroyed_ = true;
  }

  WString& GetName(WString& out) override {
    out = u"minimal";
    return out;
  }
  // An unknown name leaves the value as it was passed in, which is why Read checks the count
  // before it uses the number. Borrow is given the address of the member, so the value should not
  // be used after this object is gone.
  void GetAttribute(const WString& name, AttributeValue& value) override {
    if (name == u"level") value.Borrow(DataCache::DT_DOUBLE, 1, &level_);
  }
  uint32_t GetInstanceAttributeCount() override { return 1; }
  // Index 0 is the only valid one, in line with the count of 1 above. Any other index returns
  // false and leaves both outputs alone.
  bool GetInstanceAttribute(uint32_t index, WString& name, AttributeValue& value) override {
    if (index != 0) return false;
    name = u"gain";
    value.Borrow(DataCache::DT_DOUBLE, 1, &gain_);
    return true;
  }

 private:
  bool* destroyed_;
  // These two values differ from each other and from the 99 that the write test passes in, so a
  // write that got through or a mixed-up read would show.
  double level_ = 1.5;
  double gain_ = 2.5;
};

// Overrides only what the interface demands. SetParameters, SetNumericOption, IsReadOnly and the
// other optional operations are left out on purpose, so that calls to them reach the defaults
// under test.
class MinimalRoot final : public Minimal<IRootData> {
 public:
  using Minimal::Minimal;
  // Deletes the object itself, so it may be called only on a root made with new. The tests that
  // keep a root on the stack do not call it.
  void Release() override { delete this; }
  void Open() override {}
  void Reserved12() override {}
  void Save() override {}
  uint32_t GetGroupCount() override { return 0; }
  IGroupData* GetGroup(const uint32_t&) override { throw DataCache::eErrIndex; }
  IGroupData* GetGroupForWrite(const uint32_t&) override { throw DataCache::eErrIndex; }
  IGroupData* CreateGroup(const WString&, uint32_t&) override {
    throw DataCache::eErrInvalidArgument;
  }
  WString& GetFileName(WString& out) override {
    out = u"m.psm";
    return out;
  }
  WString& GetFilePath(WString& out) override {
    out = u"/data/m.psm";
    return out;
  }
};

// A channel without values or flags. The transfer operations can stay empty because both counts
// are 0.
class MinimalChannel final : public Minimal<IChannelData> {
 public:
  using Minimal::Minimal;
  uint32_t GetValueCount() override { return 0; }
  bool IsImplicitLinear() override { return false; }
  uint32_t GetDataType() override { return DataCache::DT_DOUBLE; }
  void GetValues(const uint32_t&, const uint32_t&, AttributeValue&) override {}
  uint32_t GetFlagCount() override { return 0; }
  void GetFlags(const uint32_t&, const uint32_t&, AttributeValue&) override {}
  void SetValues(const uint32_t&, const uint32_t&, const AttributeValue&) override {}
  void SetFlags(const uint32_t&, const uint32_t&, const AttributeValue&) override {}
};

// A group with one channel held as a member, so the pointer from GetChannel is valid as long as
// the group and must not be deleted by the caller.
class MinimalGroup final : public Minimal<IGroupData> {
 public:
  using Minimal::Minimal;
  IChannelData* CreateChannel(const WString&, const uint32_t&, uint32_t&) override {
    throw DataCache::eErrInvalidArgument;
  }
  uint32_t GetChannelCount() override { return 1; }
  IChannelData* GetChannel(const uint32_t& index) override {
    if (index >= 1) throw DataCache::eErrIndex;
    return &channel_;
  }
  // Forwards to the read access, so both share one range check and return the same channel.
  IChannelData* GetChannelForWrite(const uint32_t& index) override { return GetChannel(index); }

 private:
  MinimalChannel channel_;
};

// Reports its destruction through the flag. Unlike in Minimal, the pointer is required: the
// destructor writes to it without a check.
class WatchedReader final : public ChunkReader {
 public:
  explicit WatchedReader(bool* destroyed) : destroyed_(destroyed) {}
  ~WatchedReader() override { *destroyed_ = true; }
  int64_t Read(uint64_t, uint32_t, uint64_t, uint64_t, uint64_t) override { return 0; }

 private:
  bool* destroyed_;
};

TEST(FormatInterfaceDefaults, RootAndGroupAnswers) {
  MinimalRoot rootObject;
  MinimalGroup groupObject;
  // The calls go through the interface types, as a user of a format would make them, and so
  // resolve to the inherited defaults.
  IRootData& root = rootObject;
  IGroupData& group = groupObject;
  // Names channel 0, which the group does have, so a null chunk reader is the default answer and
  // not the result of a bad index.
  uint32_t indexes[] = {0};
  AttributeValue channelIndexes;
  channelIndexes.Borrow(DataCache::DT_ULONG, 1, indexes);
  const uint32_t first = 0;
  const uint32_t far = 1000;

  // Answers of different types are brought to one integer type so that a single table can hold
  // them: a bool becomes 0 or 1, and a pointer is first compared with nullptr.
  struct Case {
    const char* operation;
    uint64_t answer;
    uint64_t expected;
  };
  const Case cases[] = {
      {"IRootData::Reserved20", root.Reserved20(), 0},
      {"IRootData::GetRegisterComment(0)", root.GetRegisterComment(first) != nullptr, 0},
      {"IRootData::GetRegisterComment(1000)", root.GetRegisterComment(far) != nullptr, 0},
      {"IRootData::GetRegisterCommentCount", root.GetRegisterCommentCount(), 0},
      {"IRootData::IsReadOnly", root.IsReadOnly(), 1},
      {"IRootData::CacheBesideFile", root.CacheBesideFile(), 0},
      {"IRootData::SupportsBulkTransfer", root.SupportsBulkTransfer(), 0},
      {"IGroupData::CreateChunkReader", group.CreateChunkReader(channelIndexes) != nullptr, 0},
      {"IGroupData::WantsPreload", group.WantsPreload(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.operation;
}

// Reads "level" and instance attribute 0 as the framework would.
struct Snapshot {
  // NAN compares unequal to everything, itself included, so an attribute that could not be read
  // fails the equality checks instead of passing by chance.
  double level = NAN;
  double gain = NAN;
  uint32_t instanceCount = 0;
};

Snapshot Read(IRsxBase& object) {
  Snapshot s;
  AttributeValue level;
  object.GetAttribute(u"level", level);
  if (level.GetCount() == 1) s.level = level.AsDouble();
  WString name;
  AttributeValue gain;
  // The number is taken only if the call succeeded and gave the expected name. Otherwise gain
  // stays NAN.
  if (object.GetInstanceAttribute(0, name, gain) && name == u"gain") s.gain = gain.AsDouble();
  s.instanceCount = object.GetInstanceAttributeCount();
  return s;
}

// Takes a snapshot, tries each kind of attribute write and takes another. The three objects are
// handled through IRsxBase, the base they share, so one loop covers root, group and channel.
TEST(FormatInterfaceDefaults, AttributeWritesAreIgnored) {
  MinimalRoot root;
  MinimalGroup group;
  MinimalChannel channel;
  struct Case {
    const char* kind;
    IRsxBase* object;
  };
  const Case cases[] = {{"root", &root}, {"group", &group}, {"channel", &channel}};

  double written = 99;
  AttributeValue value;
  value.Borrow(DataCache::DT_DOUBLE, 1, &written);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Snapshot before = Read(*c.object);
    // Shows that reading works before any write. Without this, equal values afterwards would prove
    // little.
    ASSERT_EQ(before.level, 1.5);
    ASSERT_EQ(before.gain, 2.5);
    EXPECT_NO_THROW(c.object->SetAttribute(u"level", value));
    // A name the object does not know must be ignored in the same way as a known one, without an
    // exception.
    EXPECT_NO_THROW(c.object->SetAttribute(u"unknown", value));
    EXPECT_NO_THROW(c.object->SetInstanceAttribute(u"gain", value));
    EXPECT_NO_THROW(c.object->SetSubmatrixAttribute(u"number_of_rows", value));
    const Snapshot after = Read(*c.object);
    EXPECT_EQ(after.level, 1.5);
    EXPECT_EQ(after.gain, 2.5);
    EXPECT_EQ(after.instanceCount, 1u);
    // The value passed in must come back unchanged as well: still one number, and the borrowed
    // variable still 99.
    EXPECT_EQ(value.GetCount(), 1);
    EXPECT_EQ(written, 99);
  }
}

TEST(FormatInterfaceDefaults, RootIgnoresParametersAndNumericOption) {
  MinimalRoot rootObject;
  IRootData& root = rootObject;
  // The text names another file and asks for write access. The path and the read-only answer below
  // must not follow it.
  EXPECT_NO_THROW(root.SetParameters(u"<filename readonly=\"no\">/other.psm</filename>"));
  EXPECT_NO_THROW(root.SetNumericOption(NAN));
  EXPECT_NO_THROW(root.SetNumericOption(3.0));
  WString path;
  EXPECT_EQ(root.GetFilePath(path), u"/data/m.psm");
  EXPECT_TRUE(root.IsReadOnly());
}

// Each object is held by a pointer to its interface, so its flag is set only if destruction
// reaches the derived class.
TEST(FormatInterfaceDefaults, OwnersDestroyThroughTheInterfaces) {
  bool rootGone = false;
  bool groupGone = false;
  bool readerGone = false;
  {
    // IRootData has no accessible destructor, so a std::unique_ptr with the default deleter could
    // not destroy it as it does the group and the reader. RootDataPtr is the owner meant for
    // roots.
    RootDataPtr root(new MinimalRoot(&rootGone));
    std::unique_ptr<IGroupData> group = std::make_unique<MinimalGroup>(&groupGone);
    std::unique_ptr<ChunkReader> reader = std::make_unique<WatchedReader>(&readerGone);
  }
  // Read after the inner block has ended, when all three owners have been destroyed.
  EXPECT_TRUE(rootGone);
  EXPECT_TRUE(groupGone);
  EXPECT_TRUE(readerGone);
}

}  // namespace
}  // namespace rsx_1_0
