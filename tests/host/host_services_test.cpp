#include "host/HostServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "DataCache/Values.h"
#include "DataCache/WStringDa.h"

namespace psm::host {
namespace {

using namespace DataCache;

// One reference for the test, released at the end.
class HostServicesTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(host_->Release(), 0u); }

  void* Allocate(uint32_t type, int32_t count) { return host_->Allocate(type, count); }
  void Free(uint32_t type, void* data) { host_->Free(type, data); }

  HostServices* host_ = HostServices::Create();
};

TEST_F(HostServicesTest, ElementsArriveConstructed) {
  struct Case {
    uint32_t type;
    uint32_t size;
  };
  const Case cases[] = {
      {DT_BYTE, 1},      {DT_SHORT, 2},  {DT_LONG, 4},   {DT_LONGLONG, 8},
      {DT_FLOAT, 4},     {DT_DOUBLE, 8}, {DT_DATE, 16},  {DT_ID, 8},
      {DT_ULONGLONG, 8}, {DT_ULONG, 4},  {DT_USHORT, 2}, {DT_SBYTE, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostServices::ElementSize(c.type), c.size);
    auto* bytes = static_cast<unsigned char*>(Allocate(c.type, 5));
    ASSERT_NE(bytes, nullptr) << c.type;
    const std::vector<unsigned char> zeroes(5 * c.size, 0);
    EXPECT_EQ(std::memcmp(bytes, zeroes.data(), zeroes.size()), 0) << c.type;
    Free(c.type, bytes);
  }

  auto* strings = static_cast<WStringDa*>(Allocate(DT_STRING, 3));
  ASSERT_NE(strings, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(strings[i].Empty());
    EXPECT_EQ(strings[i].CStr()[0], u'\0');  // an empty string owns its zero
    EXPECT_NE(strings[i].View().data(), nullptr);
  }
  // The plug-in assigns to the elements; Free destroys what they then hold.
  strings[1].Assign(u"a text longer than the first block");
  Free(DT_STRING, strings);
  EXPECT_EQ(host_->LiveArrays(), 0u);
  EXPECT_EQ(host_->MisusedFrees(), 0u);
}

// A large array freed is used again for the next request of about its size;
// whatever it held before, the new elements arrive constructed.
TEST_F(HostServicesTest, LargeArraysFreedAreUsedAgainConstructed) {
  constexpr int32_t kLarge = 1 << 18;  // 2 MiB of doubles
  struct Step {
    uint32_t type;
    int32_t count;
    bool same;  // the block of the array freed before
  };
  const Step steps[] = {
      {DT_DOUBLE, kLarge, false},
      {DT_DOUBLE, kLarge, true},
      {DT_DOUBLE, kLarge / 2, true},  // down to half the size
      {DT_DOUBLE, kLarge / 2 - 1, false},
      {DT_DOUBLE, kLarge, false},
      {DT_STRING, kLarge / 3, true},  // 24-byte elements
      {DT_BYTE, kLarge * 8, true},    // any type
      {DT_BYTE, 100, false},
  };
  void* before = nullptr;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.count);
    auto* bytes = static_cast<unsigned char*>(Allocate(step.type, step.count));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes == before, step.same);
    const size_t size = static_cast<size_t>(step.count) * HostServices::ElementSize(step.type);
    if (step.type == DT_STRING) {
      auto* strings = reinterpret_cast<WStringDa*>(bytes);
      EXPECT_TRUE(strings[0].Empty());
      EXPECT_TRUE(strings[step.count - 1].Empty());
      strings[7].Assign(u"kept until Free");
    } else {
      const std::vector<unsigned char> zeroes(size, 0);
      EXPECT_EQ(std::memcmp(bytes, zeroes.data(), size), 0);
      std::memset(bytes, 0x5A, size);
    }
    Free(step.type, bytes);
    before = bytes;
  }
  EXPECT_EQ(host_->LiveArrays(), 0u);
  EXPECT_EQ(host_->MisusedFrees(), 0u);
}

TEST_F(HostServicesTest, NothingForCountsBelowOneOrTypesWithoutElements) {
  struct Case {
    uint32_t type;
    int32_t count;
  };
  const Case cases[] = {
      {DT_DOUBLE, 0},  {DT_DOUBLE, -1}, {DT_STRING, 0}, {DT_STRING, INT32_MIN},
      {DT_UNKNOWN, 4}, {DT_BLOB, 4},    {15, 4},        {0xFFFFFFFFu, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Allocate(c.type, c.count), nullptr) << c.type;
  EXPECT_EQ(host_->TotalAllocations(), 0u);
  EXPECT_EQ(host_->LiveArrays(), 0u);
}

TEST_F(HostServicesTest, CountsLiveArraysAndElements) {
  void* a = Allocate(DT_DOUBLE, 4);
  void* b = Allocate(DT_STRING, 2);
  EXPECT_EQ(host_->LiveArrays(), 2u);
  EXPECT_EQ(host_->LiveElements(), 6u);
  EXPECT_EQ(host_->TotalAllocations(), 2u);
  Free(DT_DOUBLE, a);
  EXPECT_EQ(host_->LiveArrays(), 1u);
  EXPECT_EQ(host_->LiveElements(), 2u);
  Free(DT_STRING, b);
  EXPECT_EQ(host_->LiveArrays(), 0u);
  EXPECT_EQ(host_->TotalAllocations(), 2u);
}

TEST_F(HostServicesTest, MisuseIsCountedNotObeyed) {
  Free(DT_DOUBLE, nullptr);  // nothing to give back, no misuse
  EXPECT_EQ(host_->MisusedFrees(), 0u);

  double foreign[2] = {};
  Free(DT_DOUBLE, foreign);
  EXPECT_EQ(host_->MisusedFrees(), 1u);

  void* twice = Allocate(DT_LONG, 1);
  Free(DT_LONG, twice);
  Free(DT_LONG, twice);
  EXPECT_EQ(host_->MisusedFrees(), 2u);

  // Freed as a number array, but its strings are still destroyed (the
  // sanitizer build would report their blocks otherwise).
  auto* strings = static_cast<WStringDa*>(Allocate(DT_STRING, 2));
  strings[0].Assign(u"kept alive by a wrong free?");
  Free(DT_DOUBLE, strings);
  EXPECT_EQ(host_->MisusedFrees(), 3u);
  EXPECT_EQ(host_->LiveArrays(), 0u);
}

TEST_F(HostServicesTest, ReferenceCountingAndInterfaces) {
  EXPECT_EQ(host_->References(), 1u);
  EXPECT_EQ(host_->AddRef(), 2u);
  EXPECT_EQ(host_->Release(), 1u);

  void* out = nullptr;
  EXPECT_EQ(host_->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IUnknownDa*>(host_));
  EXPECT_EQ(host_->Release(), 1u);

  out = &out;
  EXPECT_EQ(host_->QueryInterface(IID_IInterface, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(host_->References(), 1u);
}

TEST(HostServicesLifetime, ArraysLeftAtTheLastReleaseGoWithTheHost) {
  HostServices* host = HostServices::Create();
  auto* strings = static_cast<WStringDa*>(host->Allocate(DT_STRING, 2));
  ASSERT_NE(strings, nullptr);
  strings[0].Assign(u"left behind");
  ASSERT_NE(host->Allocate(DT_DATE, 3), nullptr);
  EXPECT_EQ(host->Release(), 0u);  // the sanitizer build checks that nothing leaks
}

TEST(HostServicesLifetime, ReachedThroughTheInterfaceSlots) {
  // The plug-in sees only the interface: arguments by address, slots 4 and 5.
  HostServices* host = HostServices::Create();
  IHostServicesDa* services = host;
  const uint32_t type = DT_SHORT;
  const int32_t count = 7;
  void* data = services->Allocate(type, count);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(host->LiveElements(), 7u);
  services->Free(type, data);
  EXPECT_EQ(host->LiveArrays(), 0u);
  EXPECT_EQ(services->Release(), 0u);
}

// Threads allocate at once, each frees the arrays of another and misuses one
// free on purpose, and references come and go beside them: the books end
// exact and the object alive with its one reference.
TEST_F(HostServicesTest, ThreadsShareOneObject) {
  struct Request {
    uint32_t type;
    int32_t count;
  };
  const Request requests[] = {
      {DT_DOUBLE, 1000}, {DT_STRING, 3}, {DT_DOUBLE, 1 << 17},  // a kept block
      {DT_DATE, 17},     {DT_BYTE, 1},   {DT_DOUBLE, 3 << 15},  // served by one
  };
  constexpr int kThreads = 8;
  constexpr int kRounds = 60;
  std::vector<std::vector<std::pair<uint32_t, void*>>> made(kThreads);
  std::latch allMade(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        host_->AddRef();
        for (const Request& r : requests) {
          void* data = Allocate(r.type, r.count);
          if (r.type == DT_STRING) static_cast<WStringDa*>(data)[1].Assign(u"built on a thread");
          // Every other array goes back at once, the rest to another thread.
          if (round % 2)
            Free(r.type, data);
          else
            made[t].emplace_back(r.type, data);
        }
        host_->Release();
      }
      allMade.arrive_and_wait();
      for (const auto& [type, data] : made[(t + 1) % kThreads]) Free(type, data);
      Free(DT_BYTE, made[(t + 1) % kThreads].front().second);  // a second free
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(host_->LiveArrays(), 0u);
  EXPECT_EQ(host_->TotalAllocations(), uint64_t{kThreads} * kRounds * std::size(requests));
  EXPECT_EQ(host_->MisusedFrees(), uint64_t{kThreads});
  EXPECT_EQ(host_->References(), 1u);
}

}  // namespace
}  // namespace psm::host
