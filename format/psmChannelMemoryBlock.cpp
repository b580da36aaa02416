/*
 * Holds values in one contiguous array, the block's own or an adopted one, that grows on demand.
 * Writes may overwrite or extend the run but leave no gap, so reads never meet an unwritten value.
 * Growth and new data share one copy routine, which picks between a plain copy and the thread
 * pool.
 */
#include "format/psmChannelMemoryBlock.h"

#include <algorithm>
#include <new>

#include "DataCache/Errors.h"

namespace hx {

psmChannelMemoryBlock::psmChannelMemoryBlock(bool multiHeadings, unsigned threads)
    : IChannelDataBlock(dsc::WString(), dsc::WString(), 0, dsc::WString(), dsc::WString(),
                        util::conv::TimeStamp{}, 0.0, 1.0, kColumnValues),
      multiHeadings_(multiHeadings),
      threads_(threads) {}

uint32_t psmChannelMemoryBlock::GetValueCount() {
  return static_cast<uint32_t>(size_);
}

void psmChannelMemoryBlock::ReadValues(uint32_t start, uint32_t count, uint32_t& read,
                                       double* buffer) {
  if (start >= size_) throw DataCache::eErrIndex;
  read = std::min(static_cast<uint32_t>(size_) - start, count);
  std::copy_n(values_.get() + start, read, buffer);
}

void psmChannelMemoryBlock::WriteValues(uint32_t start, uint32_t count, const double* data) {
  if (start > size_) throw DataCache::eErrIndex;
  // Summed in 64 bits so that it cannot wrap; the limit keeps size_ within the 32 bits that
  // GetValueCount returns.
  const uint64_t end = uint64_t{start} + count;
  if (end > 0xFFFFFFFFu) throw DataCache::eErrIndex;
  // With 100 values in room for 100, writing 10 at 100 needs 110 and gets room for 200.
  if (end > capacity_) {
    // The first run is stored as it is (a channel's values usually come in
    // one), later growth doubles.
    const size_t capacity = size_ == 0 ? end : std::max<size_t>(end, 2 * capacity_);
    Values grown{nullptr, &Delete};
    try {
      grown = Values(std::make_unique_for_overwrite<double[]>(capacity).release(), &Delete);
    } catch (const std::bad_alloc&) {
      throw DataCache::eErrNoMemory;
    }
    // Only the values before start move: end exceeds the old capacity, so the new data replaces
    // all the rest.
    CopyIn(values_.get(), start, grown.get());
    values_ = std::move(grown);
    capacity_ = capacity;
  }
  CopyIn(data, count, values_.get() + start);
  size_ = std::max<size_t>(size_, end);
  if (samples_ == 0 || multiHeadings_) samples_ = static_cast<uint32_t>(end);
}

bool psmChannelMemoryBlock::AdoptValues(uint32_t count, double* data, void (*release)(double*)) {
  if (size_ != 0) return false;
  values_ = Values(data, release);
  size_ = capacity_ = count;
  if (samples_ == 0 || multiHeadings_) samples_ = count;
  return true;
}

void psmChannelMemoryBlock::CopyIn(const double* from, size_t count, double* to) {
  const size_t bytes = count * sizeof(double);
  if (!dsc::ThreadPool::CopiesOnThreads(bytes, threads_)) {
    std::copy_n(from, count, to);
    return;
  }
  if (!pool_) pool_ = dsc::ThreadPool::Acquire();
  pool_->Copy(to, from, bytes, threads_);
}

}  // namespace hx
