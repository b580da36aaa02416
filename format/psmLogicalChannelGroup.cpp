/*
 * Presents one segment as a group of channels. A group over a segment read from the file builds
 * its channels from the segment's blocks when they are first counted, and lookups by index go
 * through that count; a group for writing gets them from CreateChannel once AddSegment has
 * supplied the segment. Names and writing are passed on to the segment, which the group points to
 * but does not delete.
 */
#include "format/psmLogicalChannelGroup.h"

#include <algorithm>
#include <new>

#include "DataCache/Errors.h"
#include "format/psmChannelGroup.h"
#include "format/psmGlobalHeader.h"
#include "format/psmKeys.h"

namespace hx {

// The header's hide settings are copied here, so later changes to them do not reach this group;
// without a header both kinds of column are hidden.
psmLogicalChannelGroup::psmLogicalChannelGroup(psmGlobalHeader* header)
    : header_(header),
      hideXChannels_(header == nullptr || header->GetHideXChannels()),
      hideCommentChannels_(header == nullptr || header->GetHideCommentChannels()),
      fromFile_(false) {}

psmLogicalChannelGroup::psmLogicalChannelGroup(psmGlobalHeader* header, psmChannelGroup* segment)
    : psmLogicalChannelGroup(header) {
  fromFile_ = true;
  AddSegment(segment);
}

psmLogicalChannelGroup::~psmLogicalChannelGroup() {
  // The channels reach their blocks through the segment; go first.
  channels_.clear();
}

void psmLogicalChannelGroup::GetName(dsc::WString& out) {
  out.clear();
  if (psmChannelGroup* segment = GetSegment()) segment->GetName(out);
  // Covers both a missing segment and one with an empty name.
  if (out.empty()) out = psmKeys::kDefaultGroupName;
}

void psmLogicalChannelGroup::SetName(const dsc::WString& name) {
  if (psmChannelGroup* segment = GetSegment()) segment->SetName(name);
}

uint32_t psmLogicalChannelGroup::GetChannelCount() {
  psmChannelGroup* segment = GetSegment();
  // An empty list means not built yet, so a segment whose columns are all hidden is walked again
  // on each call.
  if (fromFile_ && channels_.empty() && segment != nullptr) {
    try {
      for (uint32_t i = 0; i < segment->GetBlockCount(); ++i) {
        IChannelDataBlock* block = segment->GetBlock(i);
        if (block->GetKind() == kColumnXValues && hideXChannels_) continue;
        if (block->GetKind() == kColumnComment && hideCommentChannels_) continue;
        channels_.push_back(std::make_unique<psmChannel>(this, block));
      }
    } catch (const std::bad_alloc&) {
      // A partial list would pass for a complete one on the next call.
      channels_.clear();
      throw DataCache::eErrNoMemory;
    }
  }
  return static_cast<uint32_t>(channels_.size());
}

IDataChannel* psmLogicalChannelGroup::GetChannel(uint32_t index) {
  // The count comes first because it may build the list being indexed.
  return index < GetChannelCount() ? channels_[index].get() : nullptr;
}

IDataChannel* psmLogicalChannelGroup::CreateChannel(uint32_t& index) {
  // A channel added once the segment is in the file would never be written.
  psmChannelGroup* segment = GetSegment();
  if (fromFile_ || segment == nullptr || segment->GetState() != psmChannelGroup::kNew) {
    return nullptr;
  }
  try {
    channels_.push_back(std::make_unique<psmChannel>(this));
  } catch (const std::bad_alloc&) {
    throw DataCache::eErrNoMemory;
  }
  // Set on success only; a refused call leaves the caller's index as it was.
  index = static_cast<uint32_t>(channels_.size() - 1);
  return channels_.back().get();
}

void psmLogicalChannelGroup::Write(util::file::ICsvBlock* block, util::file::IFileIO* file) {
  psmChannelGroup* segment = GetSegment();
  if (segment == nullptr) throw DataCache::eErrBadContent;
  segment->Write(block, file);
}

uint32_t psmLogicalChannelGroup::GetIndex() {
  if (header_ == nullptr) throw DataCache::eErrBadContent;
  return header_->IndexOf(this);
}

void psmLogicalChannelGroup::AddSegment(psmChannelGroup* segment) {
  // A null segment takes the place too, so a second call throws even then.
  if (!segments_.empty()) throw DataCache::eErrInvalidArgument;
  segments_.push_back(segment);
  if (segment != nullptr) segment->SetLogicalGroup(this);
}

uint32_t psmLogicalChannelGroup::IndexOf(const psmChannel* channel) const {
  for (size_t i = 0; i < channels_.size(); ++i) {
    if (channels_[i].get() == channel) return static_cast<uint32_t>(i);
  }
  throw DataCache::eErrBadContent;
}

uint32_t psmLogicalChannelGroup::GetMaxSamples() {
  uint32_t largest = 0;
  const uint32_t count = GetChannelCount();
  for (uint32_t i = 0; i < count; ++i) largest = std::max(largest, channels_[i]->GetSamples());
  return largest;
}

}  // namespace hx
