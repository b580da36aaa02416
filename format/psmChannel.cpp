/*
 * Joins a channel's data blocks into one run of values. Positions count through the file block
 * first, if there is one, and then through the memory block, which takes all writes. Reads walk
 * the blocks in order, while writes and MemoryValues subtract the number of values in the file to
 * get a position in memory. Block pointers in the list are not owned by it; the memory block
 * belongs to memory_.
 */
#include "format/psmChannel.h"

#include <algorithm>
#include <new>

#include "DataCache/Errors.h"
#include "format/psmGlobalHeader.h"
#include "format/psmLogicalChannelGroup.h"

namespace hx {

namespace {

psmGlobalHeader* HeaderOf(psmLogicalChannelGroup* group) {
  return group != nullptr ? group->GetHeader() : nullptr;
}

bool HeaderMultiHeadings(psmLogicalChannelGroup* group) {
  psmGlobalHeader* header = HeaderOf(group);
  // Without a group or header, multi headings count as on, so the limits tied to the number of
  // samples apply.
  return header == nullptr || header->GetMultiHeadings();
}

// A memory block with the file's settings: multi headings and the threads
// its copies may use.
std::unique_ptr<psmChannelMemoryBlock> NewMemoryBlock(psmLogicalChannelGroup* group) {
  psmGlobalHeader* header = HeaderOf(group);
  const unsigned threads = header != nullptr ? header->GetDecodeThreads() : 1;
  try {
    return std::make_unique<psmChannelMemoryBlock>(HeaderMultiHeadings(group), threads);
  } catch (const std::bad_alloc&) {
    throw DataCache::eErrNoMemory;
  }
}

}  // namespace

psmChannel::psmChannel(psmLogicalChannelGroup* group)
    : memory_(NewMemoryBlock(group)), group_(group) {
  blocks_.push_back(memory_.get());
}

psmChannel::psmChannel(psmLogicalChannelGroup* group, IChannelDataBlock* fileBlock)
    : memory_(NewMemoryBlock(group)), group_(group) {
  if (fileBlock != nullptr) blocks_.push_back(fileBlock);
  blocks_.push_back(memory_.get());
}

psmChannel::~psmChannel() = default;

bool psmChannel::MultiHeadings() {
  return HeaderMultiHeadings(group_);
}

uint32_t psmChannel::GetValueCount() {
  uint64_t total = 0;
  for (IChannelDataBlock* block : blocks_) total += block->GetValueCount();
  // Summed in 64 bits and capped: 4,000,000,000 plus 500,000,000 values gives 4,294,967,295
  // instead of wrapping to 205,032,704.
  return static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

const double* psmChannel::MemoryValues(uint64_t first, uint64_t count) {
  const uint64_t inMemory = memory_->GetValueCount();
  const uint64_t inFile = GetValueCount() - inMemory;
  // The run must lie wholly in memory. With 10 values in the file and 5 in memory, first 12 and
  // count 3 fit (2 + 3 = 5), but first 9 or count 4 gives null.
  if (first < inFile || first - inFile + count > inMemory) return nullptr;
  return memory_->Data() + (first - inFile);
}

void psmChannel::ReadValues(uint32_t start, uint32_t count, uint32_t& read, double* buffer) {
  const uint32_t total = GetValueCount();
  if (start > total) throw DataCache::eErrIndex;
  // This return and the one for a start at the end leave read untouched, so the caller must set it
  // beforehand.
  if (count == 0) return;
  const uint32_t wanted = std::min(total - start, count);
  if (wanted == 0) return;
  read = 0;
  // base: the index of the block's first value; once a block has delivered,
  // base is start, so every later block is read from its beginning.
  uint64_t base = 0;
  for (IChannelDataBlock* block : blocks_) {
    const uint64_t held = block->GetValueCount();
    if (base + held <= start) {
      base += held;
      continue;
    }
    // Blocks of 5 and 4 values, start 3, count 4: the first is asked for 2 values from its
    // position 3, then base becomes 3 and the second is asked for 2 from its position 0.
    const uint32_t ask =
        static_cast<uint32_t>(std::min<uint64_t>(wanted - read, base + held - start));
    uint32_t delivered = 0;
    block->ReadValues(static_cast<uint32_t>(start - base), ask, delivered, buffer + read);
    read += delivered;
    base = start;
    // A short delivery ends the read, as going on to the next block would close the gap and shift
    // later values.
    if (delivered < ask || read == wanted) break;
  }
}

void psmChannel::WriteValues(uint32_t start, uint32_t count, const double* data) {
  const uint32_t total = GetValueCount();
  const uint32_t inFile = total - memory_->GetValueCount();
  if (MultiHeadings()) {
    const uint32_t samples = GetSamples();
    // Zero samples means no limit. With 100 samples, 5 values at 98 are cut to 2, and a start at
    // 100 or later writes nothing.
    if (samples != 0 && uint64_t{start} + count > samples) {
      if (start >= samples) return;
      count = samples - start;
    }
  }
  if (start < inFile) {
    if (uint64_t{start} + count <= inFile) return;
    // With 10 values in the file, 5 values at 8 lose their first 2, and the other 3 go to memory
    // position 0.
    const uint32_t skipped = inFile - start;
    memory_->WriteValues(0, count - skipped, data + skipped);
  } else {
    memory_->WriteValues(start - inFile, count, data);
  }
}

bool psmChannel::AdoptValues(uint32_t start, uint32_t count, double* data,
                             void (*release)(double*)) {
  // Every refusal in this method comes before the array is handed on, so the caller still owns it
  // and can use WriteValues instead.
  if (start != 0 || count == 0 || GetValueCount() != 0) return false;
  if (MultiHeadings()) {
    const uint32_t samples = GetSamples();
    if (samples != 0 && count > samples) return false;
  }
  return memory_->AdoptValues(count, data, release);
}

IChannelGroup* psmChannel::GetGroup() {
  return group_;
}

void psmChannel::SetSamples(uint32_t samples) {
  // Lowering the number below the values held is ignored; setting it equal to them is allowed.
  if (MultiHeadings() && samples < GetValueCount()) return;
  First().SetSamples(samples);
}

uint32_t psmChannel::GetIndex() {
  if (group_ == nullptr || group_->GetHeader() == nullptr) throw DataCache::eErrBadContent;
  return group_->IndexOf(this);
}

void psmChannel::PutInFront(IChannelDataBlock* fileBlock) {
  blocks_.insert(blocks_.begin(), fileBlock);
}

}  // namespace hx
