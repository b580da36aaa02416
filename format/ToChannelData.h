// One channel of the measurement file as the framework's channel data. It
// holds no data of its own: every call finds the channel again through the
// root by group and channel index. Base attributes name and unit_string;
// instance attributes, in this order, wf_xname, wf_xunit_string,
// wf_start_time, wf_start_offset, wf_increment and wf_samples (none for an
// X channel). Values travel as doubles; written values of the other
// storable types are converted.
#pragma once

#include <cstdint>

#include "format/IChannelData.h"
#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"

namespace hx {
class IDataChannel;
}

namespace rsx_1_0 {

class ToRootData;

class ToChannelData final : public IChannelData {
 public:
  // Over channel c of group g.
  ToChannelData(ToRootData* root, uint32_t g, uint32_t c);
  // Over the new channel c of group g, which gets the name; the data type is
  // not kept (the channel stores doubles).
  ToChannelData(ToRootData* root, const hx::dsc::WString& name, uint32_t dataType, uint32_t g,
                uint32_t c);

  hx::dsc::WString& GetName(hx::dsc::WString& out) override;
  void GetAttribute(const hx::dsc::WString& name, DataCache::AttributeValue& value) override;
  uint32_t GetInstanceAttributeCount() override;
  bool GetInstanceAttribute(uint32_t index, hx::dsc::WString& name,
                            DataCache::AttributeValue& value) override;
  void SetAttribute(const hx::dsc::WString& name, const DataCache::AttributeValue& value) override;
  // Taken only with the type of the attribute's row; the first element.
  void SetInstanceAttribute(const hx::dsc::WString& name,
                            const DataCache::AttributeValue& value) override;

  uint32_t GetValueCount() override;
  bool IsImplicitLinear() override { return false; }
  uint32_t GetDataType() override;
  // DT_DOUBLE values. Error eErrIndex for a start beyond the values, eErrNoMemory when no
  // room for them can be had; a start at the end leaves `out` as it is.
  void GetValues(const uint32_t& start, const uint32_t& count,
                 DataCache::AttributeValue& out) override;
  uint32_t GetFlagCount() override { return 0; }
  void GetFlags(const uint32_t& /*start*/, const uint32_t& /*count*/,
                DataCache::AttributeValue& /*out*/) override {}
  // All elements of `values` from `start` on (`count` is not used): DT_BYTE,
  // DT_SHORT, DT_LONG and DT_FLOAT converted, DT_STRING as NaN; any other
  // type: error eErrInvalidArgument.
  void SetValues(const uint32_t& start, const uint32_t& count,
                 const DataCache::AttributeValue& values) override;
  void SetFlags(const uint32_t& /*start*/, const uint32_t& /*count*/,
                const DataCache::AttributeValue& /*flags*/) override {}
  // DT_DOUBLE values of the caller's own array: the channel keeps the array
  // where it can (a channel's values usually come in one write), which
  // spares a copy of them into fresh memory.
  bool KeepValues(const uint32_t& start, DataCache::AttributeValue& values) override;

 private:
  hx::IDataChannel& Channel();

  ToRootData* root_;
  uint32_t g_;
  uint32_t c_;
};

}  // namespace rsx_1_0
