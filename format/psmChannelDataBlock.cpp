/*
 * Builds the fixed properties of a column and forwards value access to its segment. A column being
 * written first has its properties gathered from the channel, then takes the same constructor path
 * as a parsed one. Reads pass the column itself along, since the segment finds its position by
 * address.
 */
#include "format/psmChannelDataBlock.h"

#include "DataCache/Errors.h"
#include "format/psmChannel.h"
#include "format/psmChannelGroup.h"
#include "format/psmKeys.h"

namespace hx {

namespace {

// The fraction is not compared, so a date holding nothing else still counts as never set.
bool NeverSet(const util::conv::TimeStamp& date) {
  return date.year == 0 && date.month == 0 && date.day == 0 && date.hour == 0 && date.minute == 0 &&
         date.second == 0;
}

}  // namespace

psmChannelHeader psmChannelDataBlock::HeaderFor(psmChannel& channel, uint32_t kind,
                                                const psmChannelGroup* segment) {
  psmChannelHeader header;
  channel.GetName(header.name);
  channel.GetXDimension(header.xDimension);
  header.samples = channel.GetSamples();
  channel.GetUnit(header.unit);
  channel.GetXUnit(header.xUnit);
  channel.GetDate(header.date);
  header.x0 = channel.GetX0();
  header.deltaX = channel.GetDeltaX();
  header.kind = kind;
  if (kind == kColumnXValues) {
    header.unit = header.xUnit;
    header.name =
        header.xDimension.empty() ? dsc::WString(psmKeys::kDefaultXDimension) : header.xDimension;
  } else if (kind == kColumnComment) {
    header.samples = 1;
  }
  // Without a segment the date stays all zero.
  if (NeverSet(header.date) && segment != nullptr) header.date = segment->GetCreationTime();
  return header;
}

psmChannelDataBlock::psmChannelDataBlock(const psmChannelHeader& header, psmChannelGroup* segment)
    : IChannelDataBlock(header.name, header.xDimension, header.samples, header.unit, header.xUnit,
                        header.date, header.x0, header.deltaX, header.kind),
      segment_(segment) {}

// HeaderFor is static because it runs before the object exists.
psmChannelDataBlock::psmChannelDataBlock(psmChannel& channel, uint32_t kind,
                                         psmChannelGroup* segment)
    : psmChannelDataBlock(HeaderFor(channel, kind, segment), segment) {}

uint32_t psmChannelDataBlock::GetValueCount() {
  return segment_ != nullptr ? segment_->GetBlockValueCount(this) : 0;
}

// With 10 values, start 8 and count 5, at most 2 are read and the last 3 buffer places become NaN;
// start 11 throws eErrIndex.
void psmChannelDataBlock::ReadValues(uint32_t start, uint32_t count, uint32_t& read,
                                     double* buffer) {
  if (segment_ == nullptr) throw DataCache::eErrInvalidArgument;
  segment_->ReadBlockValues(start, count, read, buffer, this);
}

void psmChannelDataBlock::ClearValues() {
  throw DataCache::eErrInvalidArgument;
}

}  // namespace hx
