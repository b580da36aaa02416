/*
 * Ends a host test by checking that its arrays and references came back to the services object.
 */
#include "host/support/HostTest.h"

namespace psm::host::test {

void HostTest::TearDown() {
  EXPECT_EQ(services_->LiveArrays(), 0u) << "arrays not given back";
  EXPECT_EQ(services_->MisusedFrees(), 0u);
  EXPECT_EQ(services_->Release(), 0u) << "an object still holds the services object";
}

}  // namespace psm::host::test
