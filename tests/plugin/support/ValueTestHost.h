// Test support for the value container: the reference host's allocator
// stored for the library while a test runs, checked afterwards for arrays
// that were not given back, and a host that refuses allocations on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "DataCache/IHostServicesDa.h"
#include "host/HostServices.h"

namespace DataCache::test {

// Forwards to a real allocator but answers Allocate with null once its
// allowance is used up (a negative allowance never runs out).
class RefusingHost final : public IHostServicesDa {
 public:
  explicit RefusingHost(IHostServicesDa& inner) : inner_(inner) {}

  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the test's stack: the count is kept but never deletes.
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override { return --references_; }
  void Unnamed3() override {}
  void* Allocate(const uint32_t& type, const int32_t& count) override;
  void Free(const uint32_t& type, void* data) override { inner_.Free(type, data); }

  void Allow(int allocations) { allowance_ = allocations; }
  int Refused() const { return refused_; }
  uint32_t References() const { return references_; }

 private:
  IHostServicesDa& inner_;
  int allowance_ = -1;
  int refused_ = 0;
  uint32_t references_ = 1;
};

// Stores a fresh reference host for the library; at the end every array
// must have gone back, under the type it was allocated with.
class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts `services` in the library's slot instead of the reference host
  // (null empties the slot); the reference host comes back at the end.
  // `services` must outlive the test.
  void StoreInstead(IHostServicesDa* services);
  // Stores a refusing host over the reference host, living as long as the
  // fixture, with an unlimited allowance until told otherwise.
  RefusingHost& StoreRefusingHost();

  psm::host::HostServices* host_ = nullptr;

 private:
  std::optional<RefusingHost> refusing_;
};

}  // namespace DataCache::test
