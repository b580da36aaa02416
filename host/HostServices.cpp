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
  for (auto& [data, block] : live_) {
    DestroyElements(block, data);
    std::free(data);
  }
  std::free(kept_);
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
  if (count < 1 || size == 0) return nullptr;
  // Elements start as zeroes (numbers, dates, references) or are built on
  // them (strings). count and size are below 2^32, so their product fits.
  size_t bytes = 0;
  void* data = ZeroedBlock(static_cast<size_t>(count) * size, bytes);
  if (!data) return nullptr;
  const Block block{type, count, bytes};
  int32_t built = 0;
  try {
    if (type == DataCache::DT_STRING) {
      auto* strings = static_cast<WStringDa*>(data);
      for (; built < count; ++built) new (strings + built) WStringDa();
    }
    const std::lock_guard lock(mutex_);
    live_.emplace(data, block);
    ++totalAllocations_;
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
    const std::lock_guard lock(mutex_);
    const auto found = live_.find(data);
    if (found == live_.end()) {
      ++misusedFrees_;
      return;
    }
    block = found->second;
    if (block.type != type) ++misusedFrees_;
    live_.erase(found);
  }
  DestroyElements(block, data);
  Keep(data, block.bytes);
}

void* HostServices::ZeroedBlock(size_t bytes, size_t& size) {
  // A kept block serves requests down to half its size.
  void* data = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (kept_ != nullptr && keptBytes_ >= bytes && keptBytes_ / 2 <= bytes) {
      data = std::exchange(kept_, nullptr);
      size = std::exchange(keptBytes_, 0);
    }
  }
  if (data) {
    std::memset(data, 0, bytes);
    return data;
  }
  size = bytes;
  return std::calloc(1, bytes);
}

void HostServices::Keep(void* data, size_t bytes) {
  if (bytes < kKeptFrom) {
    std::free(data);
    return;
  }
  void* before = nullptr;
  {
    const std::lock_guard lock(mutex_);
    before = std::exchange(kept_, data);
    keptBytes_ = bytes;
  }
  std::free(before);
}

size_t HostServices::LiveArrays() const {
  const std::lock_guard lock(mutex_);
  return live_.size();
}

uint64_t HostServices::LiveElements() const {
  const std::lock_guard lock(mutex_);
  uint64_t elements = 0;
  for (const auto& entry : live_) elements += static_cast<uint64_t>(entry.second.count);
  return elements;
}

uint64_t HostServices::TotalAllocations() const {
  const std::lock_guard lock(mutex_);
  return totalAllocations_;
}

uint64_t HostServices::MisusedFrees() const {
  const std::lock_guard lock(mutex_);
  return misusedFrees_;
}

void HostServices::DestroyElements(const Block& block, void* data) {
  if (block.type != DataCache::DT_STRING) return;
  auto* strings = static_cast<WStringDa*>(data);
  for (int32_t i = 0; i < block.count; ++i) strings[i].~WStringDa();
}

}  // namespace psm::host
