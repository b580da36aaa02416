// A segment of the file presented as a channel group: it owns the channels
// made from the segment's columns (X and comment columns only when the file
// shows them) or created for writing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "format/IChannelGroup.h"
#include "format/psmChannel.h"

namespace hx {

class psmChannelGroup;

class psmLogicalChannelGroup final : public IChannelGroup {
 public:
  // A group for writing: no segment yet.
  explicit psmLogicalChannelGroup(psmGlobalHeader* header);
  // A group over a segment read from the file.
  psmLogicalChannelGroup(psmGlobalHeader* header, psmChannelGroup* segment);
  psmLogicalChannelGroup(const psmLogicalChannelGroup&) = delete;
  psmLogicalChannelGroup& operator=(const psmLogicalChannelGroup&) = delete;
  ~psmLogicalChannelGroup() override;

  void GetName(dsc::WString& out) override;
  void SetName(const dsc::WString& name) override;
  // Makes the channels of a group read from the file on first use.
  uint32_t GetChannelCount() override;
  IDataChannel* GetChannel(uint32_t index) override;
  IDataChannel* CreateChannel(uint32_t& index) override;
  psmGlobalHeader* GetHeader() override { return header_; }
  void Write(util::file::ICsvBlock* block, util::file::IFileIO* file) override;
  uint32_t GetIndex() override;

  // Error eErrInvalidArgument when the group has a segment already.
  void AddSegment(psmChannelGroup* segment);
  psmChannelGroup* GetSegment() const { return segments_.empty() ? nullptr : segments_.front(); }
  // Error eErrBadContent when the channel is not in the group.
  uint32_t IndexOf(const psmChannel* channel) const;
  // The largest number of samples of the channels (0 without channels).
  uint32_t GetMaxSamples();
  bool IsFromFile() const { return fromFile_; }

 private:
  psmGlobalHeader* header_;
  std::vector<std::unique_ptr<psmChannel>> channels_;
  std::vector<psmChannelGroup*> segments_;
  bool hideXChannels_;
  bool hideCommentChannels_;
  bool fromFile_;
};

}  // namespace hx
