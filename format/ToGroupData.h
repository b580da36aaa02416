// One channel group of the measurement file as the framework's group data:
// it finds its channel group through the root by index and owns one channel
// adapter per channel. Its only attribute is its name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "format/IGroupData.h"
#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"

namespace rsx_1_0 {

class ToChannelData;
class ToRootData;

class ToGroupData final : public IGroupData {
 public:
  // Over channel group g read from the file: one channel adapter per channel.
  ToGroupData(ToRootData* root, uint32_t g);
  // Over the new channel group g, which gets the name; no channels yet.
  ToGroupData(ToRootData* root, const hx::dsc::WString& name, uint32_t g);
  ToGroupData(const ToGroupData&) = delete;
  ToGroupData& operator=(const ToGroupData&) = delete;
  ~ToGroupData() override;

  // The channel group's name; "rsx_channelgroup <g>" should it have none.
  hx::dsc::WString& GetName(hx::dsc::WString& out) override;
  void GetAttribute(const hx::dsc::WString& /*name*/,
                    DataCache::AttributeValue& /*value*/) override {}
  uint32_t GetInstanceAttributeCount() override { return 0; }
  bool GetInstanceAttribute(uint32_t /*index*/, hx::dsc::WString& /*name*/,
                            DataCache::AttributeValue& /*value*/) override {
    return false;
  }
  // name renames the group while its segment is not yet written.
  void SetAttribute(const hx::dsc::WString& name, const DataCache::AttributeValue& value) override;

  // Types DT_BYTE, DT_SHORT, DT_LONG, DT_FLOAT, DT_DOUBLE and DT_STRING are
  // taken (every channel stores doubles); any other, and a group that takes
  // no channels (read from the file, or written already): error eErrInvalidArgument.
  IChannelData* CreateChannel(const hx::dsc::WString& name, const uint32_t& dataType,
                              uint32_t& index) override;
  uint32_t GetChannelCount() override;
  IChannelData* GetChannel(const uint32_t& index) override;
  IChannelData* GetChannelForWrite(const uint32_t& index) override { return GetChannel(index); }

 private:
  std::vector<std::unique_ptr<ToChannelData>> channels_;
  ToRootData* root_;
  uint32_t g_;
};

}  // namespace rsx_1_0
