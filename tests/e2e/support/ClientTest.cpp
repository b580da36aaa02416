/*
 * Brackets each test with one client: temporary files are counted before it is created, and the
 * closing checks run before it is destroyed because they ask its services object.
 */
#include "e2e/support/ClientTest.h"

#include "host/HostServices.h"

namespace psm::e2e {

void ClientTest::SetUp() {
  temporaryFiles_ = TemporaryFiles();
  client_ = std::make_unique<host::Client>(PSM_PLUGIN_PATH);
}

void ClientTest::TearDown() {
  EXPECT_EQ(0u, client_->Services().LiveArrays()) << "arrays not given back";
  EXPECT_EQ(0u, client_->Services().MisusedFrees());
  EXPECT_EQ(temporaryFiles_, TemporaryFiles()) << "temporary files left behind";
  client_.reset();
}

// Exceptions of other types pass through.
uint32_t ClientTest::ErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const host::Error& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace psm::e2e
