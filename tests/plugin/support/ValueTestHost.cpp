/*
 * Controls which allocator the library sees during a test: SetUp stores a fresh reference host, a
 * test may swap in another, and TearDown restores the first before checking its counts.
 */
#include "plugin/support/ValueTestHost.h"

#include "plugin/HostServices.h"

namespace DataCache::test {

void* RefusingHost::Allocate(const uint32_t& type, const int32_t& count) {
  if (allowance_ == 0) {
    ++refused_;
    return nullptr;
  }
  // A negative allowance is never counted down, so it stays unlimited; Allow(2) grants two arrays
  // and refuses the third.
  if (allowance_ > 0) --allowance_;
  return inner_.Allocate(type, count);
}

void ValueTest::SetUp() {
  // A test before this one in the same process may have left its host.
  plugin::ReleaseHostServices();
  host_ = psm::host::HostServices::Create();
  ASSERT_TRUE(plugin::StoreHostServices(host_));
  // One reference comes from Create and one from the library's slot. TearDown empties the slot
  // first, so its own Release reaches 0.
  EXPECT_EQ(host_->References(), 2u);
}

void ValueTest::TearDown() {
  StoreInstead(host_);
  EXPECT_EQ(host_->LiveArrays(), 0u) << "arrays not given back to the host";
  EXPECT_EQ(host_->MisusedFrees(), 0u) << "foreign, repeated or mistyped frees";
  plugin::ReleaseHostServices();
  EXPECT_EQ(host_->Release(), 0u);
}

void ValueTest::StoreInstead(IHostServicesDa* services) {
  if (plugin::GetHostServices() == services) return;
  plugin::ReleaseHostServices();
  if (services) plugin::StoreHostServices(services);
}

RefusingHost& ValueTest::StoreRefusingHost() {
  refusing_.emplace(*host_);
  StoreInstead(&*refusing_);
  return *refusing_;
}

}  // namespace DataCache::test
