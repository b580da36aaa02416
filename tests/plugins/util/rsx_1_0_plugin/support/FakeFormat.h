// A small format behind the format data interfaces, for tests of the
// framework: groups and channels held in memory, configured by the test,
// and a record of everything the framework hands over (attribute writes,
// value writes, created groups and channels, saves).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRegisterComment.h"
#include "format/IRootData.h"
#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"

namespace rsx_1_0::test {

// Numbers the writes to every fake object in the order they happen.
int NextWriteOrder();

// One write of the framework through a format data interface.
struct Write {
  std::u16string name;  // attribute name, or "values" / "flags"
  uint32_t start = 0;
  uint32_t count = 0;
  DataCache::AttributeValue value;
  int order = NextWriteOrder();
};

// What root, group and channel share: name, base attributes by name and
// instance attributes by index, and the record of writes.
template <class Base>
class FakeObject : public Base {
 public:
  hx::dsc::WString& GetName(hx::dsc::WString& out) override {
    out = name;
    return out;
  }
  void GetAttribute(const hx::dsc::WString& attributeName,
                    DataCache::AttributeValue& value) override {
    const auto it = attributes.find(std::u16string(attributeName.View()));
    if (it != attributes.end()) value.Assign(it->second);
  }
  uint32_t GetInstanceAttributeCount() override {
    return static_cast<uint32_t>(instanceAttributes.size());
  }
  bool GetInstanceAttribute(uint32_t index, hx::dsc::WString& attributeName,
                            DataCache::AttributeValue& value) override {
    if (index >= instanceAttributes.size()) return false;
    attributeName = hx::dsc::WString(std::u16string_view(instanceAttributes[index].first));
    value.Assign(instanceAttributes[index].second);
    return true;
  }
  void SetAttribute(const hx::dsc::WString& attributeName,
                    const DataCache::AttributeValue& value) override {
    attributeWrites.push_back({std::u16string(attributeName.View()), 0, 0, value});
    attributes[std::u16string(attributeName.View())] = value;
    // As a format renames what the host renames.
    if (attributeName == u"name" && value.GetType() == DataCache::DT_STRING &&
        value.GetCount() > 0) {
      name = value.GetString();
    }
  }
  void SetInstanceAttribute(const hx::dsc::WString& attributeName,
                            const DataCache::AttributeValue& value) override {
    instanceAttributeWrites.push_back({std::u16string(attributeName.View()), 0, 0, value});
  }

  hx::dsc::WString name;
  std::map<std::u16string, DataCache::AttributeValue> attributes;
  std::vector<std::pair<std::u16string, DataCache::AttributeValue>> instanceAttributes;
  std::vector<Write> attributeWrites;
  std::vector<Write> instanceAttributeWrites;
};

class FakeChannel final : public FakeObject<IChannelData> {
 public:
  FakeChannel(std::u16string_view channelName, uint32_t type) : dataType(type) {
    name = hx::dsc::WString(channelName);
  }

  uint32_t GetValueCount() override;
  bool IsImplicitLinear() override { return implicitLinear; }
  uint32_t GetDataType() override { return dataType; }
  void GetValues(const uint32_t& start, const uint32_t& count,
                 DataCache::AttributeValue& out) override;
  uint32_t GetFlagCount() override { return static_cast<uint32_t>(flags.GetCount()); }
  void GetFlags(const uint32_t& start, const uint32_t& count,
                DataCache::AttributeValue& out) override;
  void SetValues(const uint32_t& start, const uint32_t& count,
                 const DataCache::AttributeValue& newValues) override;
  void SetFlags(const uint32_t& start, const uint32_t& count,
                const DataCache::AttributeValue& newFlags) override;
  // With keepsValues: takes the array of a first write as its values.
  bool KeepValues(const uint32_t& start, DataCache::AttributeValue& newValues) override;
  void SetSubmatrixAttribute(const hx::dsc::WString& attributeName,
                             const DataCache::AttributeValue& value) override;

  uint32_t dataType;
  bool implicitLinear = false;
  // With implicit linear values: the count the channel reports instead of
  // the two parameters it holds.
  uint32_t implicitCount = 0;
  DataCache::AttributeValue values;
  DataCache::AttributeValue flags;
  std::vector<Write> valueWrites;
  std::vector<Write> flagWrites;
  std::vector<Write> submatrixWrites;
  // SetSubmatrixAttribute throws this code when not 0.
  uint32_t submatrixFailure = 0;
  bool keepsValues = false;
  // The arrays KeepValues took, in order.
  std::vector<const void*> keptArrays;
  // SetValues throws this code when not 0.
  uint32_t valueFailure = 0;
};

class FakeGroup final : public FakeObject<IGroupData> {
 public:
  explicit FakeGroup(std::u16string_view groupName) { name = hx::dsc::WString(groupName); }

  IChannelData* CreateChannel(const hx::dsc::WString& channelName, const uint32_t& type,
                              uint32_t& index) override;
  uint32_t GetChannelCount() override { return static_cast<uint32_t>(channels.size()); }
  IChannelData* GetChannel(const uint32_t& index) override;
  IChannelData* GetChannelForWrite(const uint32_t& index) override { return GetChannel(index); }

  FakeChannel& AddChannel(std::u16string_view channelName, uint32_t type);
  FakeChannel& Channel(uint32_t index) { return *channels.at(index); }

  std::vector<std::unique_ptr<FakeChannel>> channels;
  // Channels created by the framework, with their data types.
  std::vector<std::pair<std::u16string, uint32_t>> created;
  bool refuseChannels = false;
};

class FakeComment final : public IRegisterComment {
 public:
  FakeComment(std::u16string_view name, std::u16string_view description, int32_t index)
      : name_(name), description_(description), index_(index) {}
  hx::dsc::WString& GetName(hx::dsc::WString& out) override {
    out = name_;
    return out;
  }
  hx::dsc::WString& GetDescription(hx::dsc::WString& out) override {
    out = description_;
    return out;
  }
  int32_t GetIndex() override { return index_; }

 private:
  hx::dsc::WString name_;
  hx::dsc::WString description_;
  int32_t index_;
};

class FakeRoot final : public FakeObject<IRootData> {
 public:
  // Owned by whoever holds the RootDataPtr; a Release destroys it.
  static FakeRoot* Create() { return new FakeRoot(); }

  void Release() override;
  void Open() override { ++opens; }
  void SetParameters(const hx::dsc::WString& text) override {
    parameters.emplace_back(text.View());
  }
  void Reserved12() override {}
  void Save() override { ++saves; }
  uint32_t GetGroupCount() override { return static_cast<uint32_t>(groups.size()); }
  IGroupData* GetGroup(const uint32_t& index) override;
  IGroupData* GetGroupForWrite(const uint32_t& index) override { return GetGroup(index); }
  IGroupData* CreateGroup(const hx::dsc::WString& groupName, uint32_t& index) override;
  hx::dsc::WString& GetFileName(hx::dsc::WString& out) override {
    out = fileName;
    return out;
  }
  hx::dsc::WString& GetFilePath(hx::dsc::WString& out) override {
    out = filePath;
    return out;
  }
  IRegisterComment* GetRegisterComment(const uint32_t& index) override {
    return index < comments.size() ? comments[index].get() : nullptr;
  }
  uint32_t GetRegisterCommentCount() override { return commentCount; }
  bool IsReadOnly() override { return readOnly; }
  bool CacheBesideFile() override { return cacheBesideFile; }

  FakeGroup& AddGroup(std::u16string_view groupName);
  FakeGroup& Group(uint32_t index) { return *groups.at(index); }

  std::vector<std::unique_ptr<FakeGroup>> groups;
  std::vector<std::unique_ptr<FakeComment>> comments;
  uint32_t commentCount = 0;
  std::vector<std::u16string> created;  // groups created by the framework
  std::vector<std::u16string> parameters;
  bool refuseGroups = false;
  bool readOnly = false;
  bool cacheBesideFile = false;
  hx::dsc::WString fileName{u"test.psm"};
  hx::dsc::WString filePath{u"/nowhere/test.psm"};
  int opens = 0;
  int saves = 0;
  // Called when the framework releases the root (the elements must be gone
  // by then).
  void (*onRelease)(void* context) = nullptr;
  void* releaseContext = nullptr;

 private:
  FakeRoot() { name = hx::dsc::WString(u"fake root"); }
  ~FakeRoot() override = default;
};

}  // namespace rsx_1_0::test
