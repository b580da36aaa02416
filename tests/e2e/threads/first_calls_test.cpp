// A host asking for its first drivers from several threads at once: the
// library stores one of the services objects offered, with exactly one
// reference, and gives it back at unload.
#include <gtest/gtest.h>

#include "DataCache/IInterface.h"
#include "e2e/support/CountingServices.h"
#include "e2e/threads/support/Workload.h"
#include "host/PluginLibrary.h"

namespace psm::e2e {
namespace {

using namespace DataCache;

TEST(FirstCalls, OverlappingFirstCallsStoreOneObjectOnce) {
  constexpr int kThreads = 8;
  for (int load = 0; load < 20; ++load) {
    SCOPED_TRACE(load);
    CountingServices offered[2];
    {
      host::PluginLibrary library(PSM_PLUGIN_PATH);
      const auto failures = OnThreads(kThreads, [&](int i) {
        cStatusDa status;
        void* out = nullptr;
        library.Qdp(&offered[i % 2], IID_IInterface, &out, status);
        if (status.code != 0 || !out) throw std::runtime_error("no driver");
        static_cast<plugin::IInterface*>(out)->Release();
      });
      for (const std::string& failure : failures) EXPECT_EQ("", failure);
      EXPECT_EQ(1u, offered[0].references + offered[1].references);
    }
    EXPECT_EQ(0u, offered[0].references + offered[1].references) << "released at unload";
  }
}

}  // namespace
}  // namespace psm::e2e
