// A column of a segment in the file. Its values are read through the
// segment; its properties are those of the segment header (or of the channel
// it was written from) and cannot be changed: the setters are ignored.
#pragma once

#include <cstdint>

#include "format/IChannelDataBlock.h"
#include "format/psmChannelHeader.h"

namespace hx {

class psmChannel;
class psmChannelGroup;

class psmChannelDataBlock final : public IChannelDataBlock {
 public:
  // A column of a segment being read.
  psmChannelDataBlock(const psmChannelHeader& header, psmChannelGroup* segment);
  // A column about to be written for the channel: its properties are the
  // channel's; an X column (kind 1) takes the channel's X unit as unit and its
  // X dimension (or "Time") as name, a comment column (kind 2) has 1 sample,
  // and a date never set (all calendar fields 0) becomes the segment's
  // creation time. The segment puts a value column in front of the channel's
  // blocks once it is in the file.
  psmChannelDataBlock(psmChannel& channel, uint32_t kind, psmChannelGroup* segment);

  // The properties such a column takes from the channel.
  static psmChannelHeader HeaderFor(psmChannel& channel, uint32_t kind,
                                    const psmChannelGroup* segment);

  void SetName(const dsc::WString&) override {}
  uint32_t GetValueCount() override;
  void SetSamples(uint32_t) override {}
  // The segment's ReadBlockValues.
  void ReadValues(uint32_t start, uint32_t count, uint32_t& read, double* buffer) override;
  void WriteValues(uint32_t, uint32_t, const double*) override {}
  void SetUnit(const dsc::WString&) override {}
  void SetDate(const util::conv::TimeStamp&) override {}
  void SetX0(double) override {}
  void SetDeltaX(double) override {}
  void SetXDimension(const dsc::WString&) override {}
  void SetXUnit(const dsc::WString&) override {}
  // Error eErrInvalidArgument: values in the file cannot be removed.
  void ClearValues() override;

  psmChannelGroup* GetSegment() const { return segment_; }

 private:
  psmChannelGroup* segment_;
};

}  // namespace hx
