#include "plugin/HostServices.h"

#include <atomic>

#include "DataCache/Errors.h"

namespace DataCache::plugin {

namespace {

// Constant-initialised: loading the library runs no code for it. A host may
// ask for its first drivers from several threads at once; the pointer is
// stored by exactly one of them.
constinit std::atomic<IHostServicesDa*> g_hostServices{nullptr};

IHostServicesDa& RequireHostServices() {
  IHostServicesDa* host = g_hostServices.load(std::memory_order_acquire);
  if (!host) throw eErrFile;
  return *host;
}

}  // namespace

IHostServicesDa* GetHostServices() {
  return g_hostServices.load(std::memory_order_acquire);
}

bool StoreHostServices(IHostServicesDa* host) {
  if (!host) return false;
  IHostServicesDa* expected = nullptr;
  if (!g_hostServices.compare_exchange_strong(expected, host, std::memory_order_acq_rel))
    return false;
  // The one reference of the library; the caller holds its own meanwhile.
  host->AddRef();
  return true;
}

void ReleaseHostServices() {
  IHostServicesDa* host = g_hostServices.exchange(nullptr, std::memory_order_acq_rel);
  if (host) host->Release();
}

void* AllocateArray(uint32_t type, int32_t count) {
  return RequireHostServices().Allocate(type, count);
}

void FreeArray(uint32_t type, void* data) {
  IHostServicesDa& host = RequireHostServices();
  if (data) host.Free(type, data);
}

}  // namespace DataCache::plugin
