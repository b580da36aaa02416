// Shared pieces of the host's tests: a fixture whose services object must
// get every array back and every reference released by the end of the test,
// a services object that refuses allocations on demand, and a stand-in for
// an instance handle that only counts its references.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "DataCache/IHostServicesDa.h"
#include "host/HostServices.h"

namespace psm::host::test {

class HostTest : public ::testing::Test {
 protected:
  // No array left, no misused free, and the test's reference the last one.
  void TearDown() override;

  HostServices& Services() { return *services_; }

  HostServices* services_ = HostServices::Create();
};

// Forwards to a real services object, but answers Allocate with null once
// its allowance is used up (a negative allowance never runs out). Lives on
// the test's stack.
class RefusingServices final : public DataCache::IHostServicesDa {
 public:
  explicit RefusingServices(DataCache::IHostServicesDa& inner) : inner_(inner) {}

  DataCache::HRESULT QueryInterface(const DataCache::GUID&, void** out) override {
    *out = nullptr;
    return DataCache::E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override { return --references_; }
  void Unnamed3() override {}
  void* Allocate(const uint32_t& type, const int32_t& count) override {
    if (allowance_ == 0) return nullptr;
    if (allowance_ > 0) --allowance_;
    return inner_.Allocate(type, count);
  }
  void Free(const uint32_t& type, void* data) override { inner_.Free(type, data); }

  void Allow(int allocations) { allowance_ = allocations; }
  uint32_t References() const { return references_; }

 private:
  DataCache::IHostServicesDa& inner_;
  int allowance_ = -1;
  uint32_t references_ = 1;
};

// A stand-in for an instance handle: counts references and never deletes.
class CountedObject final : public DataCache::IUnknownDa {
 public:
  DataCache::HRESULT QueryInterface(const DataCache::GUID&, void** out) override {
    *out = nullptr;
    return DataCache::E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }

  uint32_t references = 1;
};

}  // namespace psm::host::test
