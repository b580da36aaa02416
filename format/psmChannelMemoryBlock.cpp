#include "format/psmChannelMemoryBlock.h"

#include <algorithm>
#include <new>

#include "DataCache/Errors.h"

namespace hx {

psmChannelMemoryBlock::psmChannelMemoryBlock(bool multiHeadings)
    : IChannelDataBlock(dsc::WString(), dsc::WString(), 0, dsc::WString(), dsc::WString(),
                        util::conv::TimeStamp{}, 0.0, 1.0, kColumnValues),
      multiHeadings_(multiHeadings) {}

uint32_t psmChannelMemoryBlock::GetValueCount() {
  return static_cast<uint32_t>(values_.size());
}

void psmChannelMemoryBlock::ReadValues(uint32_t start, uint32_t count, uint32_t& read,
                                       double* buffer) {
  if (start >= values_.size()) throw DataCache::eErrIndex;
  read = std::min(static_cast<uint32_t>(values_.size()) - start, count);
  std::copy_n(values_.begin() + start, read, buffer);
}

void psmChannelMemoryBlock::WriteValues(uint32_t start, uint32_t count, const double* data) {
  if (start > values_.size()) throw DataCache::eErrIndex;
  const uint64_t end = uint64_t{start} + count;
  if (end > 0xFFFFFFFFu) throw DataCache::eErrIndex;
  // What lies within the values is overwritten, the rest appended (not
  // zeroed first and then copied over).
  const size_t within = std::min<size_t>(count, values_.size() - start);
  std::copy_n(data, within, values_.begin() + start);
  try {
    values_.insert(values_.end(), data + within, data + count);
  } catch (const std::bad_alloc&) {
    throw DataCache::eErrNoMemory;
  }
  if (samples_ == 0 || multiHeadings_) samples_ = static_cast<uint32_t>(end);
}

}  // namespace hx
