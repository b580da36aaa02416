// File-model tests that go through the format adapters: a reference host
// stores the value arrays, and every array must be given back, and none
// freed wrongly, by the end of each test.
#pragma once

#include <string>

#include "format/CreateRootData.h"
#include "host/HostServices.h"
#include "tests/format/support/PsmFixture.h"

namespace rsx_1_0::test {

class AdapterTest : public hx::test::PsmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A root adapter opened with the connection parameters.
  static RootDataPtr Opened(const hx::dsc::WString& parameters);
  // Parameters that create the file at path, followed by `more`.
  static hx::dsc::WString CreateParameters(const hx::dsc::WString& path,
                                           const std::string& more = "");

  psm::host::HostServices* host_ = nullptr;
};

}  // namespace rsx_1_0::test
