#include "host/HostServices.h"

#include <cstdlib>
#include <new>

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
  return ++references_;
}

uint32_t HostServices::Release() {
  const uint32_t left = --references_;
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
  // calloc checks count * size for overflow and gives the zeroes that the
  // number, date and reference elements start with.
  void* data = std::calloc(static_cast<size_t>(count), size);
  if (!data) return nullptr;
  const Block block{type, count};
  int32_t built = 0;
  try {
    if (type == DataCache::DT_STRING) {
      auto* strings = static_cast<WStringDa*>(data);
      for (; built < count; ++built) new (strings + built) WStringDa();
    }
    live_.emplace(data, block);
  } catch (const std::bad_alloc&) {
    DestroyElements(Block{type, built}, data);
    std::free(data);
    return nullptr;
  }
  ++totalAllocations_;
  return data;
}

void HostServices::Free(const uint32_t& type, void* data) {
  if (!data) return;
  const auto found = live_.find(data);
  if (found == live_.end()) {
    ++misusedFrees_;
    return;
  }
  const Block block = found->second;
  if (block.type != type) ++misusedFrees_;
  live_.erase(found);
  DestroyElements(block, data);
  std::free(data);
}

uint64_t HostServices::LiveElements() const {
  uint64_t elements = 0;
  for (const auto& entry : live_) elements += static_cast<uint64_t>(entry.second.count);
  return elements;
}

void HostServices::DestroyElements(const Block& block, void* data) {
  if (block.type != DataCache::DT_STRING) return;
  auto* strings = static_cast<WStringDa*>(data);
  for (int32_t i = 0; i < block.count; ++i) strings[i].~WStringDa();
}

}  // namespace psm::host
