// One channel group of a file: lists its channels (indexes 0 to count - 1)
// and creates new ones while the framework commits what the host wrote.
#pragma once

#include <cstdint>

#include "format/ChunkReader.h"
#include "format/IChannelData.h"
#include "format/IRsxBase.h"
#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"

namespace rsx_1_0 {

class IGroupData : public IRsxBase {
 public:
  // A new channel for values of data type `dataType` (a DT_ code); `index`
  // receives its index. A type the format cannot store: eErrInvalidArgument.
  virtual IChannelData* CreateChannel(const hx::dsc::WString& name, const uint32_t& dataType,
                                      uint32_t& index) = 0;
  virtual uint32_t GetChannelCount() = 0;
  // Borrowed pointers, owned by the group. An index not below the count: eErrIndex.
  virtual IChannelData* GetChannel(const uint32_t& index) = 0;
  virtual IChannelData* GetChannelForWrite(const uint32_t& index) = 0;
  // A reader of the channels whose indexes `channelIndexes` holds (DT_ULONG),
  // owned by the caller; null when the group delivers no chunks, as by
  // default.
  virtual ChunkReader* CreateChunkReader(const DataCache::AttributeValue& /*channelIndexes*/) {
    return nullptr;
  }
  // Whether the group wants its values loaded ahead; by default it does not.
  virtual bool WantsPreload() { return false; }
};

}  // namespace rsx_1_0
