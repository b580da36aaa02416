// Clients one after another, and clients beside other holders of the
// library: every client of the plug-in shares one loaded library and one
// services object, which live as long as the last client or file of theirs
// and no longer. Under AddressSanitizer a use after free shows here too.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DataCache/IInterface.h"
#include "e2e/support/Compare.h"
#include "e2e/support/Files.h"
#include "host/Client.h"
#include "host/ComPtr.h"
#include "host/HostServices.h"
#include "host/PluginLibrary.h"

namespace psm::e2e {
namespace {

using host::Client;
using host::PluginLibrary;

std::string EngineRun() {
  return (ExamplesFolder() / "engine-run.psm").string();
}

// Every value of every channel, in small chunks so that many arrays pass.
std::vector<std::vector<double>> ReadAll(host::Measurement& file) {
  std::vector<std::vector<double>> all;
  for (size_t g = 0; g < file.Groups().size(); ++g) {
    for (size_t c = 0; c < file.Groups()[g].channels.size(); ++c) {
      std::vector<double>& values = all.emplace_back();
      file.ReadAll(g, c, 64,
                   [&](const double* v, size_t n) { values.insert(values.end(), v, v + n); });
    }
  }
  return all;
}

void ExpectSame(const std::vector<std::vector<double>>& expected,
                const std::vector<std::vector<double>>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t c = 0; c < expected.size(); ++c) EXPECT_TRUE(SameValues(expected[c], actual[c])) << c;
}

void ExpectCleanBooks(const host::HostServices& books) {
  EXPECT_EQ(0u, books.LiveArrays());
  EXPECT_EQ(0u, books.MisusedFrees());
}

TEST(ClientLifetime, SecondClientReadsAfterTheFirstIsGone) {
  auto first = std::make_unique<Client>(PSM_PLUGIN_PATH);
  const auto expected = ReadAll(*first->Open(EngineRun()));
  Client second(PSM_PLUGIN_PATH);
  EXPECT_EQ(&first->Services(), &second.Services());
  first.reset();
  for (int round = 0; round < 3; ++round) ExpectSame(expected, ReadAll(*second.Open(EngineRun())));
  ExpectCleanBooks(second.Services());
}

TEST(ClientLifetime, AFileKeepsTheLibraryAfterItsClientIsGone) {
  auto client = std::make_unique<Client>(PSM_PLUGIN_PATH);
  const auto expected = ReadAll(*client->Open(EngineRun()));
  const host::HostServices& books = client->Services();
  auto file = client->Open(EngineRun());
  client.reset();
  EXPECT_TRUE(PluginLibrary::IsResident(PSM_PLUGIN_PATH));
  ExpectSame(expected, ReadAll(*file));
  ExpectCleanBooks(books);
  file.reset();
  EXPECT_FALSE(PluginLibrary::IsResident(PSM_PLUGIN_PATH)) << "unloaded after the last file";
}

TEST(ClientLifetime, AClientAfterTheLastOneLoadsTheLibraryAfresh) {
  std::vector<std::vector<double>> expected;
  {
    Client client(PSM_PLUGIN_PATH);
    expected = ReadAll(*client.Open(EngineRun()));
  }
  EXPECT_FALSE(PluginLibrary::IsResident(PSM_PLUGIN_PATH));
  Client later(PSM_PLUGIN_PATH);
  ExpectSame(expected, ReadAll(*later.Open(EngineRun())));
  ExpectCleanBooks(later.Services());
}

// The library stays loaded while someone else holds it, and with it the
// services object it keeps: the next client must use that one.
TEST(ClientLifetime, ALibraryLoadedElsewhereKeepsItsServicesForTheNextClient) {
  PluginLibrary elsewhere(PSM_PLUGIN_PATH);
  const host::HostServices* kept = nullptr;
  std::vector<std::vector<double>> expected;
  {
    Client client(PSM_PLUGIN_PATH);
    kept = &client.Services();
    expected = ReadAll(*client.Open(EngineRun()));
  }
  Client next(PSM_PLUGIN_PATH);
  EXPECT_EQ(kept, &next.Services());
  ExpectSame(expected, ReadAll(*next.Open(EngineRun())));
  ExpectCleanBooks(next.Services());
}

// Arrays of such a client would go back to the wrong allocator.
TEST(ClientLifetime, ALibraryHoldingAnotherHostsServicesIsRefused) {
  {
    PluginLibrary elsewhere(PSM_PLUGIN_PATH);
    const auto other = host::ComPtr<host::HostServices>::Adopt(host::HostServices::Create());
    DataCache::cStatusDa status;
    void* out = nullptr;
    elsewhere.Qdp(other.get(), DataCache::IID_Refused, &out, status);
    EXPECT_THROW(Client client(PSM_PLUGIN_PATH), std::runtime_error);
  }
  Client afterwards(PSM_PLUGIN_PATH);
  EXPECT_FALSE(afterwards.Open(EngineRun())->Groups().empty());
}

}  // namespace
}  // namespace psm::e2e
