// The fixture of the driver tests: a host built on its own around the loaded
// library. Each test loads the library afresh, gives it a new services object
// and a model container with the rsx model, and gets one driver. Everything
// goes through the exported functions and the vtables.
//
// At the end of every test the driver is released (its last reference), and
// then every array must be back with the services object, no free may have
// been misused, every host entity must be back to the references it had
// before the library saw it, and unloading the library must give back its
// reference on the services object.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "DataCache/IInterface.h"
#include "e2e/support/Files.h"
#include "e2e/support/Outcome.h"
#include "host/ComPtr.h"
#include "host/HostServices.h"
#include "host/ModelContainer.h"
#include "host/OwnedValue.h"
#include "host/PluginLibrary.h"

namespace psm::e2e {

using Handle = host::ComPtr<DataCache::IPluginInstanceDa>;

constexpr int32_t kAll = 0x7fffffff;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  DataCache::plugin::IInterface& Driver() { return *driver_; }
  host::HostServices& Services() { return *services_; }
  host::ModelContainer& Container() { return *container_; }

  // SetParameters, Open and CreateModel, as a host opens a file.
  void Connect(std::u16string_view parameters);
  // Parameters of an existing file, read-only or not.
  static std::u16string OpenParameters(const std::string& path, bool readOnly);
  // Parameters of a new file: the model element, and the delimiter and
  // multi headings elements when given.
  static std::u16string CreateParameters(const std::string& path,
                                         std::u16string_view delimiter = {},
                                         std::u16string_view multiHeadings = {});

  DataCache::IEntityDa* Entity(std::u16string_view name);
  DataCache::IAttributeDa* Attr(std::u16string_view entity, std::u16string_view name);
  // The attribute of the handle's entity.
  DataCache::IAttributeDa* Attr(DataCache::IPluginInstanceDa* instance, std::u16string_view name);

  // Instances by GetInstances; the handles are the test's.
  std::vector<Handle> Instances(std::u16string_view entity, int32_t skip = 0,
                                uint32_t max = 0xFFFFFFFFu);
  // GetValues of a range (`first` counts from 1); DT_ID values hold their
  // handles and release them when they go.
  host::OwnedValue Read(DataCache::IPluginInstanceDa* instance, std::u16string_view attribute,
                        int32_t first = 1, int32_t count = kAll);
  std::vector<Handle> ReadHandles(DataCache::IPluginInstanceDa* instance,
                                  std::u16string_view attribute, int32_t first = 1,
                                  int32_t count = kAll);
  // The first element of a DT_STRING value; empty when there is none.
  std::u16string ReadText(DataCache::IPluginInstanceDa* instance, std::u16string_view attribute);
  std::vector<double> ReadDoubles(DataCache::IPluginInstanceDa* instance,
                                  std::u16string_view attribute, int32_t first = 1,
                                  int32_t count = kAll);
  uint32_t Count(DataCache::IPluginInstanceDa* instance, std::u16string_view attribute);

  // SetValues from `first` (counting from 1); the value is taken and given
  // back to the services object afterwards, as a host does.
  void Write(DataCache::IPluginInstanceDa* instance, std::u16string_view attribute,
             DataCache::AttributeValueDa value, int32_t first = 1);
  void WriteText(DataCache::IPluginInstanceDa* instance, std::u16string_view attribute,
                 std::u16string_view text);
  void WriteIds(DataCache::IPluginInstanceDa* instance, std::u16string_view attribute,
                const std::vector<Handle>& targets);
  void WriteInstanceAttribute(DataCache::IPluginInstanceDa* instance, std::u16string_view name,
                              DataCache::AttributeValueDa value);
  // A DT_ID value of the handles (no references taken); the caller owns it.
  DataCache::AttributeValueDa Ids(const std::vector<Handle>& targets);

  // CreateInstance with initial values from `initial` (may be null).
  Handle Create(std::u16string_view entity, DataCache::IInstanceSourceDa* initial = nullptr);

  // The instance's key (GetKey).
  std::u16string KeyOf(DataCache::IPluginInstanceDa* instance);

  // Loads the library again and makes a new driver over the same services
  // object (the previous driver must have been released).
  void NewDriver();
  // Releases the test's driver and answers the count Release returned.
  uint32_t ReleaseDriver();
  // One more driver of the same library, the test's to release.
  host::ComPtr<DataCache::plugin::IInterface> AnotherDriver();

  ScratchFolder scratch_;

 private:
  host::HostServices* services_ = nullptr;
  host::ModelContainer* container_ = nullptr;
  std::unique_ptr<host::PluginLibrary> library_;
  DataCache::plugin::IInterface* driver_ = nullptr;
  std::map<const host::Entity*, uint32_t> entityReferences_;
  size_t temporaryFiles_ = 0;
};

}  // namespace psm::e2e
