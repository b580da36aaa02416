// A host services object in front of the reference host's that refuses
// allocations once its allowance is used up, stored for the library while
// it lives.
#pragma once

#include <cstdint>

#include "DataCache/IHostServicesDa.h"

namespace rsx_1_0::test {

class RefusingServices final : public DataCache::IHostServicesDa {
 public:
  // Takes the library's slot from `inner` and gives it back when it goes.
  explicit RefusingServices(DataCache::IHostServicesDa& inner);
  ~RefusingServices();
  RefusingServices(const RefusingServices&) = delete;
  RefusingServices& operator=(const RefusingServices&) = delete;

  DataCache::HRESULT QueryInterface(const DataCache::GUID&, void** out) override {
    *out = nullptr;
    return DataCache::E_NOINTERFACE;
  }
  // Lives on the test's stack: counted, never deleted.
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override { return --references_; }
  void Unnamed3() override {}
  void* Allocate(const uint32_t& type, const int32_t& count) override;
  void Free(const uint32_t& type, void* data) override { inner_.Free(type, data); }

  // Allocations still granted; negative: unlimited.
  void Allow(int allocations) { allowance_ = allocations; }

 private:
  DataCache::IHostServicesDa& inner_;
  int allowance_ = -1;
  uint32_t references_ = 0;
};

}  // namespace rsx_1_0::test
