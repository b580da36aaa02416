// Entry points of the plug-in (filled in with the driver).
#include "DataCache/Errors.h"

extern "C" {
__attribute__((visibility("default"))) void QDX_130_DriverInit(void*, int16_t, DataCache::cStatusDa*) {}
}
