// The measurement file as the framework's root data: the connection options,
// the file model and one group adapter per channel group. Root attributes
// map onto the global header: description (key Description), author (key
// Operator), datetime and the instance attribute wf_create_time (the
// header's date and time); name is the file name. It opens or creates the
// file, lists and creates groups and writes the file at Save. The group and
// channel adapters reach the file model through it, by index.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "DataCache/Errors.h"
#include "format/ConnectionOptions.h"
#include "format/IChannelGroup.h"
#include "format/IDataChannel.h"
#include "format/IFileHeader.h"
#include "format/IRootData.h"
#include "format/psmFile.h"
#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"
#include "plugin/TimeStamp128.h"
#include "util/conv/TimeStamp.h"

namespace rsx_1_0 {

class ToGroupData;

class ToRootData final : public IRootData {
 public:
  ToRootData();
  ToRootData(const ToRootData&) = delete;
  ToRootData& operator=(const ToRootData&) = delete;

  hx::dsc::WString& GetName(hx::dsc::WString& out) override;
  void GetAttribute(const hx::dsc::WString& name, DataCache::AttributeValue& value) override;
  uint32_t GetInstanceAttributeCount() override { return 1; }
  bool GetInstanceAttribute(uint32_t index, hx::dsc::WString& name,
                            DataCache::AttributeValue& value) override;
  void SetAttribute(const hx::dsc::WString& name, const DataCache::AttributeValue& value) override;
  void SetInstanceAttribute(const hx::dsc::WString& name,
                            const DataCache::AttributeValue& value) override;

  void Release() override;
  // A refused parameter string (error eErrRefused) leaves the root refusing to open
  // until a string is accepted: nothing it named is touched.
  void Open() override;
  void SetParameters(const hx::dsc::WString& parameters) override;
  void Reserved12() override {}
  void Save() override;

  uint32_t GetGroupCount() override;
  IGroupData* GetGroup(const uint32_t& index) override;
  IGroupData* GetGroupForWrite(const uint32_t& index) override { return GetGroup(index); }
  // Error eErrReadOnly on a read-only root, eErrInvalidArgument without a header or when the file
  // takes no further group (a file without multi headings holds one).
  IGroupData* CreateGroup(const hx::dsc::WString& name, uint32_t& index) override;

  // Empty while no file is open.
  hx::dsc::WString& GetFileName(hx::dsc::WString& out) override;
  hx::dsc::WString& GetFilePath(hx::dsc::WString& out) override;
  bool IsReadOnly() override { return options_.readOnly; }
  // The connection's thread setting, else PSM_THREADS or the processors.
  unsigned GetThreadCount() override;

  // For the group and channel adapters; error eErrInvalidArgument when the header, the group
  // or the channel does not exist.
  hx::IChannelGroup* GetChannelGroup(uint32_t g);
  hx::IDataChannel* GetDataChannel(uint32_t g, uint32_t c);

  const ConnectionOptions& GetOptions() const { return options_; }

 private:
  ~ToRootData() override;

  // Error eErrInvalidArgument without one.
  hx::IFileHeader& Header();

  // Declared so that the group adapters go first, then the options, then
  // the file (which closes it).
  hx::psmFile file_;
  ConnectionOptions options_;
  std::vector<std::unique_ptr<ToGroupData>> groups_;
  bool parametersRefused_ = false;
};

// Shared by the adapters.

// The text a written value stands for: element 0 of a DT_STRING value, the
// empty text for a value without elements. False for a value of any other
// type, whose write is then ignored like that of any unsupported type.
bool ValueText(const DataCache::AttributeValue& value, hx::dsc::WString& out);

// The file model's broken-down time as the host's date and back; only the
// fraction of the second below one is kept.
DataCache::TimeStamp128 ToHostDate(const hx::util::conv::TimeStamp& time);
hx::util::conv::TimeStamp FromHostDate(const DataCache::TimeStamp128& date);

// Runs `make` (making an adapter, growing a list, converting values) and
// turns an exhausted heap into error eErrNoMemory.
template <class Make>
decltype(auto) NoMemoryOnBadAlloc(Make&& make) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    throw DataCache::eErrNoMemory;
  }
}

}  // namespace rsx_1_0
