// The plug-in's two exported functions, and the release of the stored host
// services object when the library is unloaded.
#include <new>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "plugin/HostMessages.h"
#include "plugin/HostServices.h"
#include "plugin/ToIntMsg.h"
#include "plugins/util/rsx_1_0_plugin/ToRSXDriver.h"

using namespace DataCache;

namespace {

void* CreateDriver() {
  rsx_1_0::ToRSXDriver* driver = nullptr;
  try {
    driver = new rsx_1_0::ToRSXDriver();
  } catch (const std::bad_alloc&) {
    throw MakeHostMessage(HostMessage::kDriverNoMemory);
  }
  return static_cast<plugin::IInterface*>(driver);
}

// Runs at unload (dlclose or process exit): the one reference on the host
// services object goes back.
__attribute__((destructor)) void ReleaseStoredHostServices() {
  plugin::ReleaseHostServices();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void QDX_130_DriverInit(void* /*reserved*/, int16_t mode,
                                                               cStatusDa* status) {
  if (!status) return;
  switch (mode) {
    case 0:
      if (status->code != 0) {
        status->text.Assign(u"Unable to initialize the memory methods");
      } else {
        status->code = 0;
      }
      break;
    case 1:
      status->code = 0;
      break;
    default:
      status->code = eErrUnknownMode;
      break;
  }
}

__attribute__((visibility("default"))) void QDX_130_QDP(IHostServicesDa* host, void* /*reserved*/,
                                                        const GUID* iid, void** out,
                                                        cStatusDa* status) {
  plugin::StoreHostServices(host);
  if (!iid) {
    if (status) status->code = eErrNotSupported;
    return;
  }
  if (*iid == IID_IInterface) {
    try {
      *out = CreateDriver();
    } catch (cErrCodeDa code) {
      if (status) SetStatus(*status, code);
    } catch (const ToIntMsgDa& msg) {
      if (status) SetStatus(*status, msg);
    }
  } else if (*iid == IID_Refused) {
    *out = nullptr;
  } else if (status) {
    status->code = eErrNotSupported;
  }
}

}  // extern "C"
