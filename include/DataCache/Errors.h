// The two failure kinds that cross from the plug-in to the host, and the
// status record that the exported functions write. Both exception types are
// thrown by value and have default visibility so that a host built on its own
// catches them by type across the library boundary.
#pragma once

#include <cstdint>

#include "DataCache/Types.h"
#include "DataCache/WStringDa.h"

namespace DataCache {

// The host's error codes; thrown bare (the enumerator itself is the thrown
// object). Only the codes below are raised by the plug-in.
enum PSM_HOST_VISIBLE cErrCodeDa : unsigned int {
  eErrOk = 0,
  eErrNotSupported = 1,       // status: interface not offered; code: operation not implemented
  eErrIndex = 14,             // index or skip beyond what exists
  eErrInvalidInstance = 16,   // instance no longer valid, null instance, unknown key
  eErrNoElementSize = 20,     // data type without element size
  eErrBadRequest = 21,        // target in use, request without attribute, bad instance list
  eErrNoEntityHandle = 22,    // instance handle created without entity handle
  eErrTypeMismatch = 23,      // value types differ or cannot be converted
  eErrNullData = 26,          // null data pointer
  eErrUnknownEntity = 31,     // entity name not registered, null entity element
  eErrUnknownInstance = 34,   // instance not known; any request to delete an instance
  eErrUnknownAttribute = 35,  // attribute or custom property does not exist
  eErrRefused = 42,           // model not offered, entity registered twice, parameter refused
  eErrFile = 62,              // no host services object; failure of the file layer
  eErrBadContent = 64,        // content or state the file model cannot use
  eErrInvalidArgument = 65,   // missing object or invalid argument
  eErrFileStatus68 = 68,      // file status -14
  eErrCannotCreate = 69,      // entity kind cannot create instances
  eErrTempFile = 80,          // temporary file problems
  eErrNoMemory = 81,          // allocation failure
  eErrReadOnly = 83,          // writing to something opened read-only
  eErrUnknownMode = 157,      // QDX_130_DriverInit with an unknown mode
};

// Status record written by the exported functions.
struct cStatusDa {
  uint32_t code = 0;
  WStringDa text;
};
static_assert(sizeof(cStatusDa) == 32);

// A code with a message text. The plug-in builds the text as
// "stem(line): ERROR(code): message".
class PSM_HOST_VISIBLE ToIntMsgDa {
 public:
  ToIntMsgDa() = default;
  explicit ToIntMsgDa(uint32_t c) : code(c) {}
  ToIntMsgDa(uint32_t c, WStringDa t) : code(c), text(static_cast<WStringDa&&>(t)) {}

  uint32_t code = 0;
  WStringDa text;
};
static_assert(sizeof(ToIntMsgDa) == 32);

}  // namespace DataCache
