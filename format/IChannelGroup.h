// One channel group of the measurement file model as the adapters see it:
// one segment of the file with its channels.
//
// The virtual operations keep this order; the destructor comes last.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/textfiles/ICsvBlock.h"

namespace hx {

class IDataChannel;
class psmGlobalHeader;

class IChannelGroup {
 public:
  // The group's name, "Plimsor_Data" when it has none.
  virtual void GetName(dsc::WString& out) = 0;
  // Only while the group's segment has not been written.
  virtual void SetName(const dsc::WString& name) = 0;
  virtual uint32_t GetChannelCount() = 0;
  // Null when index is not below the count.
  virtual IDataChannel* GetChannel(uint32_t index) = 0;
  // A new channel for writing, appended, index set; null for a group read
  // from the file or whose segment has been written already.
  virtual IDataChannel* CreateChannel(uint32_t& index) = 0;
  virtual psmGlobalHeader* GetHeader() = 0;
  // Writes the group's segment (its header once, then the lines not yet in
  // the file) at the end of the file.
  virtual void Write(util::file::ICsvBlock* block, util::file::IFileIO* file) = 0;
  // The position in the header's list; error eErrBadContent when it is not there.
  virtual uint32_t GetIndex() = 0;
  virtual ~IChannelGroup() = default;

 protected:
  IChannelGroup() = default;
  IChannelGroup(const IChannelGroup&) = default;
  IChannelGroup& operator=(const IChannelGroup&) = default;
};

}  // namespace hx
