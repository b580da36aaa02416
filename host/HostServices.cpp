/*
 * Hands out zeroed, typed arrays and takes them back, with a record for each live one. Allocate
 * gets memory from ZeroedBlock, constructs strings where needed and enters the block in the shard
 * its address hashes to. Free goes the other way: it removes the entry under the shard's lock,
 * destroys the elements and passes the memory to Keep, which frees it or holds it for a later
 * ZeroedBlock. The shard locks and the lock of the kept block are never held together.
 */
#include "host/HostServices.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "DataCache/Values.h"
#include "DataCache/WStringDa.h"

namespace psm::host {

using DataCache::WStringDa;

HostServices* HostServices::Create() {
  return new HostServices();
}

HostServices::~HostServices() {
  // Whatever the plug-in did not give back goes with the host.
  for (Shard& shard : shards_) {
    // The recorded type and count drive the destruction, since the bare pointer tells neither.
    for (auto& [data, block] : shard.live) {
      DestroyElements(block, data);
      std::free(data);
    }
  }
  std::free(kept_);
}

HostServices::Shard& HostServices::ShardOf(const void* data) {
  // Threads allocate from arenas of the same layout, so their blocks may
  // differ in high bits only; a multiplicative hash mixes all bits into the
  // top ones.
  const uint64_t address = reinterpret_cast<uintptr_t>(data);
  // The product wraps modulo 2^64 and the shift by 60 leaves its top four bits, an index from 0 to
  // 15. Allocate and Free reach the same shard because the result depends on the address alone.
  return shards_[(address * 0x9E3779B97F4A7C15u) >> (64 - kShardBits)];
}

DataCache::HRESULT HostServices::QueryInterface(const DataCache::GUID& iid, void** out) {
  if (!out) return DataCache::E_NOINTERFACE;
  if (iid == DataCache::IID_IUnknown) {
    *out = static_cast<DataCache::IUnknownDa*>(this);
    AddRef();
    return DataCache::S_OK;
  }
  *out = nullptr;
  return DataCache::E_NOINTERFACE;
}

uint32_t HostServices::AddRef() {
  return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t HostServices::Release() {
  // Whoever drops the last reference sees every other thread's use of the
  // object before it goes.
  const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

uint32_t HostServices::ElementSize(uint32_t type) {
  switch (type) {
    case DataCache::DT_BYTE:
    case DataCache::DT_SBYTE:
      return 1;
    case DataCache::DT_SHORT:
    case DataCache::DT_USHORT:
      return 2;
    case DataCache::DT_LONG:
    case DataCache::DT_ULONG:
    case DataCache::DT_FLOAT:
      return 4;
    case DataCache::DT_LONGLONG:
    case DataCache::DT_ULONGLONG:
    case DataCache::DT_DOUBLE:
    case DataCache::DT_ID:
      return 8;
    case DataCache::DT_DATE:
      return sizeof(DataCache::TimeStamp128Da);
    case DataCache::DT_STRING:
      return sizeof(WStringDa);
    default:
      return 0;
  }
}

void* HostServices::Allocate(const uint32_t& type, const int32_t& count) {
  const uint32_t size = ElementSize(type);
  // Zero from ElementSize marks a type without elements. Testing the signed count first also keeps
  // a negative one from turning into a huge size in the cast below.
  if (count < 1 || size == 0) return nullptr;
  // Elements start as zeroes (numbers, dates, references) or are built on
  // them (strings). count and size are below 2^32, so their product fits.
  size_t bytes = 0;
  void* data = ZeroedBlock(static_cast<size_t>(count) * size, bytes);
  if (!data) return nullptr;
  const Block block{type, count, bytes};
  // Counts the strings constructed so far, so that a failure destroys exactly those. If the third
  // constructor throws, built is 2; if the map insertion throws, it equals count.
  int32_t built = 0;
  try {
    if (type == DataCache::DT_STRING) {
      auto* strings = static_cast<WStringDa*>(data);
      for (; built < count; ++built) new (strings + built) WStringDa();
    }
    Shard& shard = ShardOf(data);
    const std::lock_guard lock(shard.mutex);
    shard.live.emplace(data, block);
    // Counted after the insertion, so a failed allocation leaves the total unchanged.
    ++shard.allocations;
  } catch (const std::bad_alloc&) {
    DestroyElements(Block{type, built}, data);
    std::free(data);
    return nullptr;
  }
  return data;
}

void HostServices::Free(const uint32_t& type, void* data) {
  if (!data) return;
  Block block{};
  {
    Shard& shard = ShardOf(data);
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.live.find(data);
    if (found == shard.live.end()) {
      ++shard.misusedFrees;
      return;
    }
    // The entry is copied out and erased under the lock, which makes this thread the sole owner of
    // the array. A second Free of the same pointer then finds no entry, unless the address has
    // been allocated anew.
    block = found->second;
    if (block.type != type) ++shard.misusedFrees;
    shard.live.erase(found);
  }
  // Destruction follows the recorded type, not the argument: strings freed as DT_LONG still have
  // their destructors run.
  DestroyElements(block, data);
  Keep(data, block.bytes);
}

void* HostServices::ZeroedBlock(size_t bytes, size_t& size) {
  // A kept block serves requests down to half its size.
  const auto suits = [bytes](size_t kept) { return kept >= bytes && kept / 2 <= bytes; };
  void* data = nullptr;
  if (suits(keptBytes_.load(std::memory_order_relaxed))) {
    const std::lock_guard lock(keptMutex_);
    // Asked again under the lock, because another thread may have taken or replaced the block
    // since the unlocked look.
    if (kept_ != nullptr && suits(keptBytes_.load(std::memory_order_relaxed))) {
      data = std::exchange(kept_, nullptr);
      size = keptBytes_.exchange(0, std::memory_order_relaxed);
    }
  }
  if (data) {
    // Clearing the requested bytes is enough, while size still reports the whole block. A 4 MiB
    // block lent for 3 MiB therefore goes back as 4 MiB.
    std::memset(data, 0, bytes);
    return data;
  }
  size = bytes;
  return std::calloc(1, bytes);
}

void HostServices::Keep(void* data, size_t bytes) {
  if (bytes < kKeptFrom || stopKeeping_.load(std::memory_order_relaxed) > 0) {
    std::free(data);
    return;
  }
  void* before = nullptr;
  {
    const std::lock_guard lock(keptMutex_);
    before = std::exchange(kept_, data);
    keptBytes_.store(bytes, std::memory_order_relaxed);
  }
  // Freed outside the lock so that other threads do not wait for it; free accepts the null left by
  // an empty slot.
  std::free(before);
}

void HostServices::DropKept() {
  void* kept = nullptr;
  {
    const std::lock_guard lock(keptMutex_);
    kept = std::exchange(kept_, nullptr);
    keptBytes_.store(0, std::memory_order_relaxed);
  }
  std::free(kept);
}

template <class Part>
uint64_t HostServices::SumOverShards(Part part) const {
  uint64_t sum = 0;
  // Shards are locked one after another, so while other threads allocate or free, the sum need not
  // match any single moment.
  for (Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    sum += part(shard);
  }
  return sum;
}

size_t HostServices::LiveArrays() const {
  return SumOverShards([](const Shard& shard) { return shard.live.size(); });
}

uint64_t HostServices::LiveElements() const {
  return SumOverShards([](const Shard& shard) {
    uint64_t elements = 0;
    for (const auto& entry : shard.live) elements += static_cast<uint64_t>(entry.second.count);
    return elements;
  });
}

uint64_t HostServices::TotalAllocations() const {
  return SumOverShards([](const Shard& shard) { return shard.allocations; });
}

uint64_t HostServices::MisusedFrees() const {
  return SumOverShards([](const Shard& shard) { return shard.misusedFrees; });
}

void HostServices::DestroyElements(const Block& block, void* data) {
  if (block.type != DataCache::DT_STRING) return;
  auto* strings = static_cast<WStringDa*>(data);
  for (int32_t i = 0; i < block.count; ++i) strings[i].~WStringDa();
}

}  // namespace psm::host
