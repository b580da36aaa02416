/*
 * Surrounds a test with a counting host: SetUp stores the host services and creates the model
 * container, NewModel puts a model over a fake root, and TearDown takes everything down again and
 * checks the host's counters. The helpers find entities, attributes and instances by name and turn
 * writes and reads into value requests with positions counted from 1. The value builders at the
 * end allocate through the stored host services, so they belong between SetUp and TearDown.
 */
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"

#include "DataCache/Errors.h"
#include "plugin/HostServices.h"
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"

namespace rsx_1_0::test {

using namespace DataCache;
using hx::dsc::WString;

void FrameworkTest::SetUp() {
  // A test before this one in the same process may have left its host.
  plugin::ReleaseHostServices();
  services_ = psm::host::HostServices::Create();
  ASSERT_TRUE(plugin::StoreHostServices(services_));
  container_ = psm::host::ModelContainer::Create(*services_);
}

// The order matters: the model goes first so that its references and arrays are given back before
// anything is counted. The arrays are counted after the container's release but before the
// services', whose counters are still needed.
void FrameworkTest::TearDown() {
  DropModel();
  for (size_t i = 0; i < container_->EntityCount(); ++i) {
    psm::host::Entity& entity = container_->EntityAt(i);
    // The one reference expected here is the container's own.
    EXPECT_EQ(entity.References(), 1u)
        << "references left on " << std::string(entity.Name().begin(), entity.Name().end());
  }
  container_->Release();
  EXPECT_EQ(services_->LiveArrays(), 0u) << "arrays not given back to the host";
  EXPECT_EQ(services_->MisusedFrees(), 0u) << "foreign, repeated or mistyped frees";
  plugin::ReleaseHostServices();
  services_->Release();
}

// Replaces the model of an earlier call, so references to the old root or its elements end here.
// With build false the model is opened but CreateModel is not called.
FakeRoot& FrameworkTest::NewModel(const std::function<void(FakeRoot&)>& configure, bool build) {
  DropModel();
  root_ = FakeRoot::Create();
  // The fake must be filled before Open, so that the model meets the finished groups and channels.
  if (configure) configure(*root_);
  model_ = std::make_unique<GlobalObj>(RootDataPtr(root_));
  model_->Open();
  if (build) model_->CreateModel(container_);
  return *root_;
}

void FrameworkTest::DropModel() {
  // Destroying the model releases the root, which deletes itself, so the raw pointer is cleared
  // along with it. Without a model this does nothing.
  model_.reset();
  root_ = nullptr;
}

EntityElem& FrameworkTest::Entity(const char16_t* name) {
  return model_->FindEntity(name);
}

// Looks in the container, not in the model, so it works without NewModel. An unknown entity gives
// null.
IAttributeDa* FrameworkTest::Attr(const char16_t* entity, const char16_t* name) {
  psm::host::Entity* host = container_->FindEntity(entity);
  if (!host) return nullptr;
  return host->FindAttribute(WStringDa(name));
}

// The id must name an existing instance, as the pointer found is dereferenced at once.
InstElem& FrameworkTest::Instance(const char16_t* entity, const char16_t* id) {
  return *Entity(entity).FindInstance(id);
}

InstElem& FrameworkTest::Create(const char16_t* entity) {
  return *Entity(entity).CreateInstance(nullptr);
}

namespace {

// The host entity of the instance's entity, for the attribute lookups.
IAttributeDa* AttributeOf(InstElem& instance, const char16_t* name) {
  IAttributeDa* attribute = instance.GetEntity()->GetHostEntity()->FindAttribute(WStringDa(name));
  EXPECT_NE(attribute, nullptr) << "no attribute of that name";
  return attribute;
}

}  // namespace

void FrameworkTest::Write(InstElem& instance, const char16_t* attribute,
                          const AttributeValue& value, int32_t first) {
  // The count comes from the value: three values with first 4 address positions 4 to 6.
  ValueRequest request(first, value.GetCount(), AttributeOf(instance, attribute));
  request.Value().Assign(value);
  instance.SetValues(request);
}

void FrameworkTest::WriteRefs(InstElem& instance, const char16_t* attribute,
                              const std::vector<InstElem*>& targets, int32_t first) {
  std::vector<IUnknownDa*> handles;
  for (InstElem* target : targets) handles.push_back(InstElem::NewHandle(target));
  AttributeValue value;
  value.SetArray(DT_ID, handles.data(), static_cast<int32_t>(handles.size()));
  Write(instance, attribute, value, first);
  // The handles must live until the write has returned. After that, a reference still held on them
  // is the framework's.
  for (IUnknownDa* handle : handles) handle->Release();
}

AttributeValue FrameworkTest::Read(InstElem& instance, const char16_t* attribute, int32_t first,
                                   int32_t count) {
  OwnedRequest request(first, count, AttributeOf(instance, attribute));
  instance.GetValues(request);
  // The copy outlives the request, but the references to delivered handles go with the request.
  // For relations use ReadIds.
  AttributeValue copy(request.Value());
  return copy;
}

std::vector<std::u16string> FrameworkTest::ReadIds(InstElem& instance, const char16_t* attribute,
                                                   int32_t first, int32_t count) {
  OwnedRequest request(first, count, AttributeOf(instance, attribute));
  instance.GetValues(request);
  // The ids are fetched while the request still holds its references to the handles.
  return IdsOf(request.Value());
}

uint32_t FrameworkTest::Count(InstElem& instance, const char16_t* attribute) {
  return instance.GetValueCount(AttributeOf(instance, attribute));
}

uint32_t FrameworkTest::ExtraReferences(const char16_t* entity) {
  return container_->FindEntity(entity)->References() - 1;
}

namespace {

// T must be the element type that belongs to the type code; the wrappers below pair them.
template <class T>
AttributeValue Make(uint32_t type, const std::vector<T>& values) {
  AttributeValue value;
  value.SetArray(type, values.data(), static_cast<int32_t>(values.size()));
  return value;
}

}  // namespace

AttributeValue Doubles(const std::vector<double>& values) {
  return Make(DT_DOUBLE, values);
}
AttributeValue Floats(const std::vector<float>& values) {
  return Make(DT_FLOAT, values);
}
AttributeValue Shorts(const std::vector<int16_t>& values) {
  return Make(DT_SHORT, values);
}
AttributeValue Longs(const std::vector<int32_t>& values) {
  return Make(DT_LONG, values);
}
AttributeValue LongLongs(const std::vector<int64_t>& values) {
  return Make(DT_LONGLONG, values);
}
AttributeValue Bytes(const std::vector<uint8_t>& values) {
  return Make(DT_BYTE, values);
}
AttributeValue Dates(const std::vector<TimeStamp128Da>& values) {
  return Make(DT_DATE, values);
}
AttributeValue Texts(const std::vector<std::u16string>& values) {
  std::vector<WString> strings;
  for (const auto& text : values) strings.emplace_back(std::u16string_view(text));
  return Make(DT_STRING, strings);
}

std::vector<std::u16string> TextsOf(const AttributeValue& value) {
  std::vector<std::u16string> texts;
  // Another type gives an empty list instead of reading foreign elements as strings.
  if (value.GetType() != DT_STRING) return texts;
  for (const WString& text : ElementsOf<WString>(value)) texts.emplace_back(text.View());
  return texts;
}

std::u16string IdOf(InstElem& instance) {
  WString id;
  instance.GetId(id);
  return std::u16string(id.View());
}

std::vector<std::u16string> IdsOf(const AttributeValue& value) {
  std::vector<std::u16string> ids;
  for (int32_t i = 0; i < value.GetCount(); ++i) {
    InstElem* element = ElementAt(value, i);
    // A null element keeps its place in the list, so later ids stay at their positions.
    ids.push_back(element ? IdOf(*element) : u"<null>");
  }
  return ids;
}

}  // namespace rsx_1_0::test
