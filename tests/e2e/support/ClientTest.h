// The fixture of the client API tests: one psm::host::Client over the built
// library per test, a private folder, and at the end no array left with the
// client's services object, no misused free and no temporary file left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "e2e/support/Compare.h"
#include "e2e/support/Files.h"
#include "host/Client.h"

namespace psm::e2e {

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  host::Client& Client() { return *client_; }

  // The code of the psm::host::Error that `f` throws; 0 when it throws none.
  static uint32_t ErrorCode(const std::function<void()>& f);

  ScratchFolder scratch_;

 private:
  std::unique_ptr<host::Client> client_;
  size_t temporaryFiles_ = 0;
};

}  // namespace psm::e2e
