#include "plugin/HostServices.h"

#include "DataCache/Errors.h"

namespace DataCache::plugin {

namespace {

// Constant-initialised: loading the library runs no code for it.
constinit IHostServicesDa* g_hostServices = nullptr;

IHostServicesDa& RequireHostServices() {
  if (!g_hostServices) throw eErrFile;
  return *g_hostServices;
}

}  // namespace

IHostServicesDa* GetHostServices() {
  return g_hostServices;
}

bool StoreHostServices(IHostServicesDa* host) {
  if (g_hostServices || !host) return false;
  host->AddRef();
  g_hostServices = host;
  return true;
}

void ReleaseHostServices() {
  IHostServicesDa* host = g_hostServices;
  g_hostServices = nullptr;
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
