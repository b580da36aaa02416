// Opens the input as a measurement file through the driver and the model
// framework, as a host does: parameters, Open, CreateModel with the reference
// host's rsx model, then every channel group, every channel and every value
// sequence with its values read in chunks. Any host code is an acceptable
// answer; a crash, a leak, a value array not given back, a handle not
// released or a temporary file left behind is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DataCache/Errors.h"
#include "DataCache/IInterface.h"
#include "fuzz/support/PrivateFolder.h"
#include "host/ComPtr.h"
#include "host/ModelContainer.h"
#include "host/ValueHelpers.h"
#include "plugin/HostServices.h"
#include "plugins/util/rsx_1_0_plugin/ToRSXDriver.h"

namespace {

using namespace DataCache;
using psm::host::ComPtr;

// The handles of a DT_ID value, each released, and its array given back.
void ReleaseHandles(IHostServicesDa& services, AttributeValueDa& value) {
  if (value.type == DT_ID) psm::host::ReleaseReferences(value);
  psm::host::ReleaseValue(services, value);
}

void ReadEntity(plugin::IInterface& driver, psm::host::ModelContainer& model,
                IHostServicesDa& services, std::u16string_view entityName) {
  IEntityDa* entity = model.GetEntity(WStringDa(entityName));
  if (!entity) std::abort();
  AttributeValueDa instances{};
  const int32_t skip = 0;
  const uint32_t all = 0xFFFFFFFFu;
  driver.GetInstances(entity, nullptr, skip, all, instances);
  IAttributeDa* values = entity->FindAttribute(WStringDa(u"values"));
  IAttributeDa* name = entity->FindAttribute(WStringDa(u"name"));
  const auto handles = psm::host::ReadIds(instances);
  try {
    for (IUnknownDa* raw : handles) {
      auto* instance = static_cast<IPluginInstanceDa*>(raw);
      for (IAttributeDa* attribute : {name, values}) {
        if (!attribute) continue;
        const uint32_t count = driver.GetValueCount(instance, attribute);
        // Bounded work per input: a long sequence is read only at its ends.
        for (uint32_t start : {0u, count > 4096 ? count - 4096 : 0u}) {
          ValueRequestDa request;
          request.first = static_cast<int32_t>(start) + 1;
          request.count = 4096;
          request.attribute = attribute;
          driver.GetValues(instance, request);
          ReleaseHandles(services, request.value);
        }
      }
    }
  } catch (...) {
    ReleaseHandles(services, instances);
    throw;
  }
  ReleaseHandles(services, instances);
}

void ReadEverything(const std::u16string& parameters) {
  IHostServicesDa& services = *plugin::GetHostServices();
  auto driver = ComPtr<plugin::IInterface>::Adopt(new rsx_1_0::ToRSXDriver());
  auto model =
      ComPtr<psm::host::ModelContainer>::Adopt(psm::host::ModelContainer::Create(services));
  driver->SetParameters(WStringDa(parameters));
  driver->Open();
  driver->CreateModel(model.get());
  for (std::u16string_view entity :
       {u"rsx_root", u"rsx_channelgroup", u"rsx_channel", u"localcolumn", u"double_sequence"})
    ReadEntity(*driver, *model, services, entity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& folder = psm::fuzz::PrivateFolder::Get();
  psm::fuzz::StoreHostServices();
  const auto path =
      folder.Put("input.psm", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string file = path.string();
  try {
    ReadEverything(u"<filename readonly=\"yes\">" + std::u16string(file.begin(), file.end()) +
                   u"</filename><DisplayXChannels>yes</DisplayXChannels>");
  } catch (cErrCodeDa) {
    // Refused: the expected outcome for most inputs.
  } catch (const ToIntMsgDa&) {
  }
  folder.CheckTemporaryFolderEmpty();
  return 0;
}
