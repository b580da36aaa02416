// What a segment is, whichever way it is used: its state and its columns.
// Reading is in psmChannelGroupRead.cpp, writing in psmChannelGroupWrite.cpp.
#include "format/psmChannelGroup.h"

#include "DataCache/Errors.h"
#include "format/psmLocalNow.h"

namespace hx {

using dsc::WString;

psmChannelGroup::psmChannelGroup(uint32_t channelCount, psmGlobalHeader* header)
    : channelCount_(channelCount),
      header_(header),
      state_(kReading),
      creationTime_(psmLocalNow()) {}

psmChannelGroup::psmChannelGroup(psmGlobalHeader* header)
    : channelCount_(0), header_(header), state_(kNew), creationTime_(psmLocalNow()) {}

psmChannelGroup::~psmChannelGroup() {
  rangeReader_.reset();
  reader_.reset();
  blocks_.clear();
}

void psmChannelGroup::SetName(const WString& name) {
  if (state_ == kNew) name_ = name;
}

IChannelDataBlock* psmChannelGroup::GetBlock(uint32_t index) const {
  return index < blocks_.size() ? blocks_[index].get() : nullptr;
}

uint32_t psmChannelGroup::IndexOfBlock(const IChannelDataBlock* block) const {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].get() == block) return static_cast<uint32_t>(i);
  }
  throw DataCache::eErrInvalidArgument;
}

}  // namespace hx
