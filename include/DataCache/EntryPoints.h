// The two functions a host looks up after loading the plug-in.
#pragma once

#include <cstdint>

#include "DataCache/Errors.h"
#include "DataCache/IHostServicesDa.h"

extern "C" {
// mode 0 initialises, 1 terminates; anything else answers code 157.
using QDX_130_DriverInit_t = void (*)(void* reserved, int16_t mode, DataCache::cStatusDa* status);
// Stores the host services object (first non-null one) and hands out the
// driver for `iid`.
using QDX_130_QDP_t = void (*)(DataCache::IHostServicesDa* host, void* reserved,
                               const DataCache::GUID* iid, void** out,
                               DataCache::cStatusDa* status);
}

namespace DataCache {
inline constexpr const char* kDriverInitSymbol = "QDX_130_DriverInit";
inline constexpr const char* kQdpSymbol = "QDX_130_QDP";
// Address of the data model the plug-in presents.
inline constexpr const char16_t* kModelAddress = u"http://localhost/DataModels/QDX/RSX/1_0";
}  // namespace DataCache
