// The model object over this program's own format. Kept apart from the rest
// of GlobalObj so that the framework can be linked and tested without the
// format's root adapter.
#include "format/CreateRootData.h"
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"

namespace rsx_1_0 {

GlobalObj::GlobalObj() : GlobalObj(RootDataPtr(CreateRootData())) {}

}  // namespace rsx_1_0
