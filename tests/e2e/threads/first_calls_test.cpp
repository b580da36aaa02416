// A host asking for its first drivers from several threads at once: the
// library stores one of the services objects offered, with exactly one
// reference, and gives it back at unload.
#include <gtest/gtest.h>

#include <atomic>

#include "DataCache/IInterface.h"
#include "e2e/threads/support/Workload.h"
#include "host/PluginLibrary.h"

namespace psm::e2e {
namespace {

using namespace DataCache;

// Counts the references the library takes; hands out no memory.
class CountingServices final : public IHostServicesDa {
 public:
  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  void Unnamed3() override {}
  void* Allocate(const uint32_t&, const int32_t&) override { return nullptr; }
  void Free(const uint32_t&, void*) override {}

  std::atomic<uint32_t> references{0};
};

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
