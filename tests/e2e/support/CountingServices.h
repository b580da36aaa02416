// A host services object that counts the references the library takes and
// hands out no memory; safe to pass from several threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "DataCache/IHostServicesDa.h"

namespace psm::e2e {

class CountingServices final : public DataCache::IHostServicesDa {
 public:
  DataCache::HRESULT QueryInterface(const DataCache::GUID&, void** out) override {
    *out = nullptr;
    return DataCache::E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  void Unnamed3() override {}
  void* Allocate(const uint32_t&, const int32_t&) override { return nullptr; }
  void Free(const uint32_t&, void*) override {}

  std::atomic<uint32_t> references{0};
};

}  // namespace psm::e2e
