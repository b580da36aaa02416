// The host services object that the library keeps for its whole life, and
// typed array allocation through it. Every value array that crosses the host
// interface is obtained and returned here.
#pragma once

#include <cstdint>

#include "DataCache/IHostServicesDa.h"

namespace DataCache::plugin {

// The stored object, or null before a host has supplied one. Storing and
// reading are safe from several threads at once.
IHostServicesDa* GetHostServices();

// Stores `host` with one reference when nothing is stored yet and `host` is
// not null; a stored object is never replaced. True when `host` was stored.
bool StoreHostServices(IHostServicesDa* host);

// Releases the stored reference and forgets the object (at unload).
void ReleaseHostServices();

// Allocates `count` constructed elements of data type `type`; null when the
// host cannot supply them. Throws eErrFile when no host services object is stored.
void* AllocateArray(uint32_t type, int32_t count);

// Gives an array from AllocateArray back under the same type; a null array is
// not passed on. Throws eErrFile when no host services object is stored.
void FreeArray(uint32_t type, void* data);

}  // namespace DataCache::plugin
