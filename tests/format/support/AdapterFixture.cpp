/*
 * Surrounds each test with a reference host and builds opened root adapters for it. SetUp drops
 * stored services before storing its own host, so nothing from an earlier test remains.
 */
#include "tests/format/support/AdapterFixture.h"

#include <gtest/gtest.h>

#include "DataCache/EntryPoints.h"
#include "plugin/HostServices.h"

namespace rsx_1_0::test {

using hx::test::W;

void AdapterTest::SetUp() {
  PsmTest::SetUp();
  DataCache::plugin::ReleaseHostServices();
  host_ = psm::host::HostServices::Create();
  ASSERT_TRUE(DataCache::plugin::StoreHostServices(host_));
}

void AdapterTest::TearDown() {
  // The stored host goes first, so the counts below are final; host_ is still queried, so its own
  // Release comes after them.
  DataCache::plugin::ReleaseHostServices();
  EXPECT_EQ(host_->LiveArrays(), 0u) << "value arrays not given back";
  EXPECT_EQ(host_->MisusedFrees(), 0u);
  host_->Release();
  PsmTest::TearDown();
}

RootDataPtr AdapterTest::Opened(const hx::dsc::WString& parameters) {
  RootDataPtr root(CreateRootData());
  EXPECT_NE(root, nullptr);
  root->SetParameters(parameters);
  root->Open();
  return root;
}

hx::dsc::WString AdapterTest::CreateParameters(const hx::dsc::WString& path,
                                               const std::string& more) {
  return W("<filename>") + path + W("</filename><model>") +
         hx::dsc::WString(DataCache::kModelAddress) + W("</model>" + more);
}

}  // namespace rsx_1_0::test
