// Anchors the type information of the two exception types in the plug-in, so
// that a host catching them by type always finds them exported.
#include <typeinfo>

#include "DataCache/Errors.h"

namespace DataCache::plugin {

[[gnu::used]] const std::type_info* const kExportedTypes[] = {&typeid(cErrCodeDa),
                                                              &typeid(ToIntMsgDa)};

}  // namespace DataCache::plugin
