// The reference host's services object: the typed allocator through which the
// plug-in obtains and returns every value array that crosses the interface.
// Arrays come back with constructed elements (an empty wide string for each
// DT_STRING element, zeroes for numbers and dates, null references) and Free
// destroys them. The object keeps a record of every live array so that misuse
// (a foreign pointer, a second free, a free under another type) is counted
// instead of corrupting memory, and so that a leak can be seen. The last
// large array freed is kept for the next request of about its size: a
// program reading values in chunks asks for the same size again and again,
// and memory used before costs less than new pages. It is thread-safe: the
// books are split by address into shards of their own lock, each held only
// for the update of an entry, never while memory is zeroed, built or
// destroyed, so threads reading at once seldom wait for each other.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "DataCache/IHostServicesDa.h"

namespace psm::host {

class HostServices final : public DataCache::IHostServicesDa {
 public:
  // A new object holding one reference, which the caller releases.
  static HostServices* Create();

  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  // IUnknown's identifier only.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  void Unnamed3() override {}
  // Null for a count below 1, for a type without elements (DT_UNKNOWN,
  // DT_BLOB, unknown codes) and when memory runs out.
  void* Allocate(const uint32_t& type, const int32_t& count) override;
  // Null is ignored. A pointer that is not a live array of this object is
  // left alone and counted as misuse; an array freed under another type than
  // it was allocated with is destroyed as allocated and counted as misuse.
  void Free(const uint32_t& type, void* data) override;

  // Bytes of one element of `type` as this host lays arrays out; 0 for types
  // without elements.
  static uint32_t ElementSize(uint32_t type);

  // Arrays allocated and not yet freed.
  size_t LiveArrays() const;
  // Elements in those arrays.
  uint64_t LiveElements() const;
  // Allocations made so far (successful ones).
  uint64_t TotalAllocations() const;
  // Frees that did not match a live array or its type.
  uint64_t MisusedFrees() const;
  uint32_t References() const { return references_.load(std::memory_order_acquire); }
  // Gives back the large block kept for reuse, where no request of its size
  // is to come (the values of a new file handed over before it is written).
  void DropKept();
  // While at least one holder asks for it, freed arrays are given back at
  // once instead of one being kept (a file being written frees the plug-in's
  // stores channel by channel and asks for none of their size).
  void StopKeeping() { stopKeeping_.fetch_add(1, std::memory_order_relaxed); }
  void ResumeKeeping() { stopKeeping_.fetch_sub(1, std::memory_order_relaxed); }

 private:
  struct Block {
    uint32_t type;
    int32_t count;
    size_t bytes = 0;  // of the memory block, which may be larger than the elements
  };

  // One part of the books: the arrays whose addresses fall to it.
  struct alignas(64) Shard {  // a cache line of its own
    std::mutex mutex;
    std::unordered_map<void*, Block> live;
    uint64_t allocations = 0;
    uint64_t misusedFrees = 0;
  };

  HostServices() = default;
  ~HostServices();

  Shard& ShardOf(const void* data);
  // The sum of `part(shard)` over the shards, each read under its lock.
  template <class Part>
  uint64_t SumOverShards(Part part) const;

  static void DestroyElements(const Block& block, void* data);
  // A block of `bytes` zero bytes, the kept one where it suits, else new;
  // `size` is set to the block's true size.
  void* ZeroedBlock(size_t bytes, size_t& size);
  // Keeps a large block (giving back the one kept before) or frees it. The
  // block is no longer in the books.
  void Keep(void* data, size_t bytes);

  // Arrays from this size on are kept when freed.
  static constexpr size_t kKeptFrom = size_t{1} << 20;

  static constexpr int kShardBits = 4;
  static constexpr size_t kShards = size_t{1} << kShardBits;

  // A block leaves the books before its memory is given back, so an address
  // is never in them twice.
  mutable std::array<Shard, kShards> shards_;
  // Guards the kept block; keptBytes_ may be read without it to pass over
  // the lock when the kept block cannot serve a request.
  std::mutex keptMutex_;
  void* kept_ = nullptr;
  std::atomic<size_t> keptBytes_{0};
  std::atomic<int> stopKeeping_{0};
  std::atomic<uint32_t> references_{1};
};

}  // namespace psm::host
