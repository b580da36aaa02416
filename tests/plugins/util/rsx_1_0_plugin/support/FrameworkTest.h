// The fixture of the framework tests: the reference host's allocator stored
// for the library, its model container with the rsx model, and a model
// object over a recording in-test format (FakeFormat.h). At the end every
// array must have gone back to the host and every reference the framework
// took on the host's entities (through instance handles) must be released.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "host/HostServices.h"
#include "host/ModelContainer.h"
#include "plugin/AttributeValue.h"
#include "plugin/Records.h"
#include "plugins/util/rsx_1_0_plugin/EntityElem.h"
#include "plugins/util/rsx_1_0_plugin/GlobalObj.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"
#include "plugins/util/rsx_1_0_plugin/support/FakeFormat.h"

namespace rsx_1_0::test {

constexpr int32_t kAll = 0x7fffffff;

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A model object over a new fake root, which `configure` may set up
  // before the model opens it; then the entities are built (CreateModel).
  FakeRoot& NewModel(const std::function<void(FakeRoot&)>& configure = {}, bool build = true);
  // Destroys the model object (and the fake root with it).
  void DropModel();

  GlobalObj& Model() { return *model_; }
  EntityElem& Entity(const char16_t* name);
  DataCache::IAttributeDa* Attr(const char16_t* entity, const char16_t* name);
  InstElem& Instance(const char16_t* entity, const char16_t* id);
  // A new instance created as the host creates one (no initial values).
  InstElem& Create(const char16_t* entity);

  // Writes a value as the host does; the value stays the caller's.
  void Write(InstElem& instance, const char16_t* attribute, const DataCache::AttributeValue& value,
             int32_t first = 1);
  // Writes references to the instances (the handles are the test's and
  // released afterwards, as a host would).
  void WriteRefs(InstElem& instance, const char16_t* attribute,
                 const std::vector<InstElem*>& targets, int32_t first = 1);
  // Reads as the host does; handles delivered are released at once.
  DataCache::AttributeValue Read(InstElem& instance, const char16_t* attribute, int32_t first = 1,
                                 int32_t count = kAll);
  // The ids of the instances a relation names.
  std::vector<std::u16string> ReadIds(InstElem& instance, const char16_t* attribute,
                                      int32_t first = 1, int32_t count = kAll);
  uint32_t Count(InstElem& instance, const char16_t* attribute);

  // The host entity's references beyond the container's own one.
  uint32_t ExtraReferences(const char16_t* entity);

  psm::host::HostServices* services_ = nullptr;
  psm::host::ModelContainer* container_ = nullptr;
  std::unique_ptr<GlobalObj> model_;
  FakeRoot* root_ = nullptr;  // owned by the model
};

// Values made through the library (arrays from the stored host services).
DataCache::AttributeValue Doubles(const std::vector<double>& values);
DataCache::AttributeValue Floats(const std::vector<float>& values);
DataCache::AttributeValue Shorts(const std::vector<int16_t>& values);
DataCache::AttributeValue Longs(const std::vector<int32_t>& values);
DataCache::AttributeValue LongLongs(const std::vector<int64_t>& values);
DataCache::AttributeValue Bytes(const std::vector<uint8_t>& values);
DataCache::AttributeValue Texts(const std::vector<std::u16string>& values);
DataCache::AttributeValue Dates(const std::vector<DataCache::TimeStamp128Da>& values);

template <class T>
std::vector<T> ElementsOf(const DataCache::AttributeValue& value) {
  const T* p = value.Elements<T>();
  return p ? std::vector<T>(p, p + value.GetCount()) : std::vector<T>();
}
std::vector<std::u16string> TextsOf(const DataCache::AttributeValue& value);
// The ids of the elements behind the handles of a DT_ID value.
std::vector<std::u16string> IdsOf(const DataCache::AttributeValue& value);
std::u16string IdOf(InstElem& instance);

}  // namespace rsx_1_0::test
