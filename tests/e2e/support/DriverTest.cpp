/*
 * Runs a driver from the loaded library against a host services object and a model container, and
 * checks at the end that all references, arrays and temporary files are back where they started.
 * Helpers look up entities and attributes by name, pack them into requests and wrap what the
 * driver returns in owners that give it back. Connect has to come before calls that need an open
 * model. SetUp records the starting counts that TearDown compares, so whatever a test still holds
 * must be gone by then.
 */
#include "e2e/support/DriverTest.h"

#include <utility>

#include "host/ValueHelpers.h"

namespace psm::e2e {

using namespace DataCache;
using host::OwnedValue;

namespace {

// Markup text of a file name: & < > written as entities.
std::u16string Escaped(const std::string& path) {
  // Each byte goes through unsigned char first, so a byte above 127 keeps its value: 0xE9 becomes
  // 0x00E9, where a signed char would be extended to 0xFFE9.
  std::u16string out;
  for (char c : path) {
    if (c == '&')
      out += u"&amp;";
    else if (c == '<')
      out += u"&lt;";
    else if (c == '>')
      out += u"&gt;";
    else
      out += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  return out;
}

}  // namespace

void DriverTest::SetUp() {
  services_ = host::HostServices::Create();
  container_ = host::ModelContainer::Create(*services_);
  // The counts are taken before a driver exists, so they are the baseline without any reference
  // held by the library.
  for (size_t i = 0; i < container_->EntityCount(); ++i) {
    const host::Entity& entity = container_->EntityAt(i);
    entityReferences_[&entity] = entity.References();
  }
  temporaryFiles_ = TemporaryFiles();
  library_ = std::make_unique<host::PluginLibrary>(PSM_PLUGIN_PATH);
  driver_ = library_->CreateDriver(services_);
  ASSERT_NE(nullptr, driver_);
}

// The driver goes first, since it may still hold references that the later checks would count. A
// test that has already released it leaves null here, and that step is skipped. The library is
// unloaded before the last check because it keeps its own reference to the services until then,
// and the services are released last because the checks read them.
void DriverTest::TearDown() {
  if (driver_) {
    EXPECT_EQ(0u, ReleaseDriver()) << "the driver outlived its last reference";
  }
  EXPECT_EQ(0u, services_->LiveArrays()) << "arrays not given back";
  EXPECT_EQ(0u, services_->MisusedFrees());
  for (size_t i = 0; i < container_->EntityCount(); ++i) {
    const host::Entity& entity = container_->EntityAt(i);
    EXPECT_EQ(entityReferences_[&entity], entity.References())
        << "references left on entity " << Narrow(entity.Name());
  }
  // The one reference left is the fixture's own, from creation.
  EXPECT_EQ(1u, container_->References());
  EXPECT_EQ(1u, container_->GetSettings().References());
  EXPECT_EQ(temporaryFiles_, TemporaryFiles()) << "temporary files left behind";
  container_->Release();
  library_.reset();
  EXPECT_EQ(1u, services_->References()) << "the library kept its reference after unloading";
  services_->Release();
}

// Meant for use after ReleaseDriver; the first assertion keeps a driver that is still held from
// being overwritten and leaked.
void DriverTest::NewDriver() {
  ASSERT_EQ(nullptr, driver_);
  driver_ = library_->CreateDriver(services_);
  ASSERT_NE(nullptr, driver_);
}

// Adopt takes over the reference that comes with the new driver without adding one. The fixture's
// own driver is not touched, so two can work side by side.
host::ComPtr<plugin::IInterface> DriverTest::AnotherDriver() {
  return host::ComPtr<plugin::IInterface>::Adopt(library_->CreateDriver(services_));
}

// The member is cleared before the call, so TearDown does not release a second time. The result is
// the number of references left, 0 when nobody else holds the driver. There must be a driver when
// this is called.
uint32_t DriverTest::ReleaseDriver() {
  return std::exchange(driver_, nullptr)->Release();
}

// Opening works on the parameters set just before, and the model is then built in the fixture's
// container.
void DriverTest::Connect(std::u16string_view parameters) {
  const WStringDa text(parameters);
  driver_->SetParameters(text);
  driver_->Open();
  driver_->CreateModel(container_);
}

std::u16string DriverTest::OpenParameters(const std::string& path, bool readOnly) {
  return std::u16string(u"<filename readonly=\"") + (readOnly ? u"yes" : u"no") + u"\">" +
         Escaped(path) + u"</filename>";
}

// An empty delimiter or heading choice leaves its element out altogether instead of writing an
// empty one. The path is escaped, but these two are inserted as given and must already be valid
// markup text.
std::u16string DriverTest::CreateParameters(const std::string& path, std::u16string_view delimiter,
                                            std::u16string_view multiHeadings) {
  std::u16string text = u"<filename>" + Escaped(path) + u"</filename><model>";
  text += kModelAddress;
  text += u"</model>";
  if (!delimiter.empty()) text += u"<delimiter>" + std::u16string(delimiter) + u"</delimiter>";
  if (!multiHeadings.empty())
    text += u"<multiheader>" + std::u16string(multiHeadings) + u"</multiheader>";
  return text;
}

IEntityDa* DriverTest::Entity(std::u16string_view name) {
  IEntityDa* entity = container_->GetEntity(WStringDa(name));
  EXPECT_NE(nullptr, entity) << Narrow(name);
  return entity;
}

IAttributeDa* DriverTest::Attr(std::u16string_view entity, std::u16string_view name) {
  IAttributeDa* attribute = Entity(entity)->FindAttribute(WStringDa(name));
  EXPECT_NE(nullptr, attribute) << Narrow(entity) << "." << Narrow(name);
  return attribute;
}

// Looks the attribute up through the instance's own entity, so callers need not know which entity
// it belongs to.
IAttributeDa* DriverTest::Attr(IPluginInstanceDa* instance, std::u16string_view name) {
  IAttributeDa* attribute = instance->GetEntity()->FindAttribute(WStringDa(name));
  EXPECT_NE(nullptr, attribute) << Narrow(name);
  return attribute;
}

std::vector<Handle> DriverTest::Instances(std::u16string_view entity, int32_t skip, uint32_t max) {
  AttributeValueDa out{};
  driver_->GetInstances(Entity(entity), nullptr, skip, max, out);
  // The owner gives the array back when the function returns, along with the references on its
  // instances. Each handle therefore takes a reference of its own through Share, which keeps the
  // instances usable after that.
  OwnedValue owned(*services_, out, OwnedValue::Handles::kReferenced);
  std::vector<Handle> handles;
  // A result of any other type gives an empty list.
  if (out.type == DT_ID) {
    for (IUnknownDa* p : host::ReadIds(out))
      handles.push_back(Handle::Share(static_cast<IPluginInstanceDa*>(p)));
  }
  return handles;
}

OwnedValue DriverTest::Read(IPluginInstanceDa* instance, std::u16string_view attribute,
                            int32_t first, int32_t count) {
  ValueRequestDa request;
  request.first = first;
  request.count = count;
  request.attribute = Attr(instance, attribute);
  driver_->GetValues(instance, request);
  // Identifier values carry a reference on each instance, which the owner must drop together with
  // the array. Values of other types hold none, so they are marked as borrowed.
  return OwnedValue(*services_, request.value,
                    request.value.type == DT_ID ? OwnedValue::Handles::kReferenced
                                                : OwnedValue::Handles::kBorrowed);
}

std::vector<Handle> DriverTest::ReadHandles(IPluginInstanceDa* instance,
                                            std::u16string_view attribute, int32_t first,
                                            int32_t count) {
  // The value stays alive until the handles have taken their own references, as in Instances.
  OwnedValue value = Read(instance, attribute, first, count);
  std::vector<Handle> handles;
  if (value.Type() == DT_ID) {
    for (IUnknownDa* p : host::ReadIds(value.Get()))
      handles.push_back(Handle::Share(static_cast<IPluginInstanceDa*>(p)));
  }
  return handles;
}

// Returns the first string and ignores further ones. A value of another type or without elements
// gives an empty text, so a test cannot tell these apart from a stored empty string.
std::u16string DriverTest::ReadText(IPluginInstanceDa* instance, std::u16string_view attribute) {
  OwnedValue value = Read(instance, attribute);
  if (value.Type() != DT_STRING || value.Count() < 1) return {};
  return host::ReadStrings(value.Get()).at(0);
}

std::vector<double> DriverTest::ReadDoubles(IPluginInstanceDa* instance,
                                            std::u16string_view attribute, int32_t first,
                                            int32_t count) {
  OwnedValue value = Read(instance, attribute, first, count);
  // An empty value is accepted whatever its type.
  EXPECT_TRUE(value.Type() == DT_DOUBLE || value.Count() == 0) << "type " << value.Type();
  return host::ReadAsDoubles(value.Get());
}

uint32_t DriverTest::Count(IPluginInstanceDa* instance, std::u16string_view attribute) {
  return driver_->GetValueCount(instance, Attr(instance, attribute));
}

void DriverTest::Write(IPluginInstanceDa* instance, std::u16string_view attribute,
                       AttributeValueDa value, int32_t first) {
  // The owner takes over the array passed in and gives it back on leaving, also when SetValues
  // throws, as tests of refused writes need. Callers must not free it themselves.
  OwnedValue owned(*services_, value);
  ValueRequestDa request;
  request.value = owned.Get();
  request.first = first;
  // The whole value is written: three elements with first 2 give a request of first 2 and count 3.
  request.count = value.count;
  request.attribute = Attr(instance, attribute);
  driver_->SetValues(instance, request);
}

void DriverTest::WriteText(IPluginInstanceDa* instance, std::u16string_view attribute,
                           std::u16string_view text) {
  Write(instance, attribute, host::MakeStrings(*services_, {text}));
}

// The array comes from the services object and counts as live until it is given back, so the
// result has to go to an owner, as WriteIds does through Write.
AttributeValueDa DriverTest::Ids(const std::vector<Handle>& targets) {
  std::vector<IUnknownDa*> raw;
  for (const Handle& h : targets) raw.push_back(h.get());
  return host::MakeIds(*services_, raw);
}

void DriverTest::WriteIds(IPluginInstanceDa* instance, std::u16string_view attribute,
                          const std::vector<Handle>& targets) {
  Write(instance, attribute, Ids(targets));
}

void DriverTest::WriteInstanceAttribute(IPluginInstanceDa* instance, std::u16string_view name,
                                        AttributeValueDa value) {
  // Same ownership as in Write: the value belongs to this call, whether or not the driver accepts
  // it.
  OwnedValue owned(*services_, value);
  InstanceAttributeRecordDa record;
  record.value = owned.Get();
  record.name.Assign(name);
  driver_->SetInstanceAttribute(instance, record);
}

Handle DriverTest::Create(std::u16string_view entity, IInstanceSourceDa* initial) {
  IPluginInstanceDa* out = nullptr;
  driver_->CreateInstance(Entity(entity), initial, &out);
  EXPECT_NE(nullptr, out);
  // The handle takes over the reference returned with the new instance, so dropping the handle is
  // enough to release it.
  return Handle::Adopt(out);
}

std::u16string DriverTest::KeyOf(IPluginInstanceDa* instance) {
  WStringDa key;
  driver_->GetKey(instance, key);
  // The view refers to the text held by the local key, so it is copied before the key goes out of
  // scope.
  return std::u16string(key.View());
}

}  // namespace psm::e2e
