// Opens the input as a measurement file through the root adapter, lists its
// groups and channels and reads every value in chunks, as a host does. Any
// host code is an acceptable answer; a crash, a leak, a value array not given
// back or a temporary file left behind is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "DataCache/Errors.h"
#include "format/CreateRootData.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "format/ToRootData.h"
#include "fuzz/support/PrivateFolder.h"
#include "plugin/AttributeValue.h"

namespace {

using hx::dsc::WString;

WString Wide(const std::string& text) {
  std::u16string wide(text.begin(), text.end());
  return WString(wide.c_str());
}

void ReadEverything(const WString& parameters) {
  rsx_1_0::RootDataPtr root(rsx_1_0::CreateRootData());
  root->SetParameters(parameters);
  root->Open();
  const uint32_t groups = root->GetGroupCount();
  for (uint32_t g = 0; g < groups; ++g) {
    rsx_1_0::IGroupData* group = root->GetGroup(g);
    const uint32_t channels = group->GetChannelCount();
    for (uint32_t c = 0; c < channels; ++c) {
      rsx_1_0::IChannelData* channel = group->GetChannel(c);
      const uint32_t count = channel->GetValueCount();
      // Bounded work per input: a huge count is read only at its ends.
      for (uint32_t start : {0u, count / 2, count > 4096 ? count - 4096 : 0u}) {
        if (start >= count && count != 0) continue;
        DataCache::AttributeValue out;
        channel->GetValues(start, 4096, out);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& folder = psm::fuzz::PrivateFolder::Get();
  psm::fuzz::StoreHostServices();
  const auto path =
      folder.Put("input.psm", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    ReadEverything(WString(u"<filename readonly=\"yes\">") + Wide(path.string()) +
                   WString(u"</filename><DisplayXChannels>yes</DisplayXChannels>"));
  } catch (DataCache::cErrCodeDa) {
    // Refused: the expected outcome for most inputs.
  }
  folder.CheckTemporaryFolderEmpty();
  return 0;
}
