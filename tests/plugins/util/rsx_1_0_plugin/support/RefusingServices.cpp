/*
 * Takes the library's host services slot on construction, counts allocations down, and returns the
 * slot on destruction.
 */
#include "plugins/util/rsx_1_0_plugin/support/RefusingServices.h"

#include "plugin/HostServices.h"

namespace rsx_1_0::test {

RefusingServices::RefusingServices(DataCache::IHostServicesDa& inner) : inner_(inner) {
  DataCache::plugin::ReleaseHostServices();
  DataCache::plugin::StoreHostServices(this);
}

RefusingServices::~RefusingServices() {
  DataCache::plugin::ReleaseHostServices();
  DataCache::plugin::StoreHostServices(&inner_);
}

void* RefusingServices::Allocate(const uint32_t& type, const int32_t& count) {
  // After Allow(2), two calls reach the inner services and the third gets null; a negative
  // allowance is not counted down.
  if (allowance_ == 0) return nullptr;
  if (allowance_ > 0) --allowance_;
  return inner_.Allocate(type, count);
}

}  // namespace rsx_1_0::test
