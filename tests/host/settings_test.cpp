// The settings object the plug-in asks the container for: one DT_DOUBLE for
// an id given a number, nothing otherwise, arrays from the host services.
#include <gtest/gtest.h>

#include "DataCache/Errors.h"
#include "DataCache/Types.h"
#include "DataCache/Values.h"
#include "host/ComPtr.h"
#include "host/ModelContainer.h"
#include "host/Settings.h"
#include "host/ValueHelpers.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

class SettingsTest : public test::HostTest {
 protected:
  // Released before the base class checks the services object, which the settings inside the
  // container still refer to.
  void TearDown() override {
    container_.Reset();
    HostTest::TearDown();
  }

  // The settings as the plug-in obtains them; null when refused.
  ComPtr<ISettingsDa> Ask() {
    // S_OK and a pointer must come together, a refusal and null likewise. The reference that comes
    // with the pointer passes to the ComPtr, so the caller releases nothing by hand.
    void* out = nullptr;
    const HRESULT result = container_->QueryInterface(IID_ISettingsDa, &out);
    EXPECT_EQ(result == S_OK, out != nullptr);
    return ComPtr<ISettingsDa>::Adopt(static_cast<ISettingsDa*>(out));
  }

  ComPtr<ModelContainer> container_ =
      ComPtr<ModelContainer>::Adopt(ModelContainer::Create(Services()));
};

TEST_F(SettingsTest, ContainerHandsOutItsSettingsWithAReference) {
  Settings& settings = container_->GetSettings();
  // The one reference is the container's own.
  EXPECT_EQ(settings.References(), 1u);
  ComPtr<ISettingsDa> asked = Ask();
  EXPECT_EQ(asked.get(), &settings);
  EXPECT_EQ(settings.References(), 2u);
  asked.Reset();
  EXPECT_EQ(settings.References(), 1u);

  void* out = nullptr;
  EXPECT_EQ(settings.QueryInterface(IID_ISettingsDa, &out), S_OK);
  EXPECT_EQ(out, &settings);
  // QueryInterface added a reference that no ComPtr took over.
  settings.Release();
}

TEST_F(SettingsTest, WithdrawnSettingsAreRefused) {
  container_->OfferSettings(false);
  // Starts non-null, so that the refusal has to clear it.
  void* out = &out;
  EXPECT_EQ(container_->QueryInterface(IID_ISettingsDa, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(container_->GetSettings().References(), 1u);
  container_->OfferSettings(true);
  EXPECT_TRUE(Ask());
}

TEST_F(SettingsTest, AnswersOnlyIdsGivenANumber) {
  Settings& settings = container_->GetSettings();
  ComPtr<ISettingsDa> asked = Ask();
  const uint32_t six = 6;
  const uint32_t seven = 7;

  AttributeValueDa value;
  asked->GetSetting(six, value);
  EXPECT_EQ(value.data, nullptr);
  EXPECT_EQ(value.type, 0u);
  EXPECT_EQ(value.count, 0);

  settings.SetNumber(6, -2.5);
  asked->GetSetting(seven, value);
  EXPECT_EQ(value.count, 0);
  asked->GetSetting(six, value);
  EXPECT_EQ(value.type, DT_DOUBLE);
  EXPECT_EQ(value.flags, 0u);
  EXPECT_EQ(ReadDoubles(value), std::vector<double>{-2.5});
  // The answer's array is the caller's, from the host services.
  EXPECT_EQ(Services().LiveArrays(), 1u);
  // Released before the next call: GetSetting overwrites a filled value without freeing its array
  // and counts that as a misuse.
  ReleaseValue(Services(), value);

  settings.SetNumber(6, 4.0);
  EXPECT_EQ(settings.Number(6), 4.0);
  asked->GetSetting(six, value);
  EXPECT_EQ(ReadDoubles(value), std::vector<double>{4.0});
  ReleaseValue(Services(), value);

  settings.Remove(6);
  EXPECT_FALSE(settings.Number(6).has_value());
  asked->GetSetting(six, value);
  EXPECT_EQ(value.count, 0);
  // Four calls for 6 and one for 7, answered or not. Number and SetNumber are not counted.
  EXPECT_EQ(settings.Queries(), 5u);
  EXPECT_EQ(settings.Misuses(), 0u);
}

TEST_F(SettingsTest, AFilledValueIsOverwrittenAndCounted) {
  Settings& settings = container_->GetSettings();
  settings.SetNumber(6, 1.0);
  double own = 9.0;
  AttributeValueDa value;
  // The value points at a local variable, so the old array must be neither written nor freed; a
  // fresh one has to take its place.
  value.data = &own;
  value.flags = kValueBorrowed;
  value.type = DT_DOUBLE;
  value.count = 1;
  const uint32_t id = 6;
  settings.GetSetting(id, value);
  EXPECT_EQ(settings.Misuses(), 1u);
  EXPECT_NE(value.data, &own);
  EXPECT_EQ(own, 9.0);
  EXPECT_EQ(ReadDoubles(value), std::vector<double>{1.0});
  ReleaseValue(Services(), value);
}

TEST_F(SettingsTest, NoArrayNoAnswer) {
  test::RefusingServices refusing(Services());
  refusing.Allow(0);
  ComPtr<Settings> settings = ComPtr<Settings>::Adopt(Settings::Create(refusing));
  settings->SetNumber(6, 1.0);
  AttributeValueDa value;
  const uint32_t id = 6;
  // The failure is an error code thrown as a value, so a catch clause is used to look at which
  // code it is.
  try {
    settings->GetSetting(id, value);
    ADD_FAILURE() << "no failure";
  } catch (cErrCodeDa code) {
    EXPECT_EQ(code, eErrNoMemory);
  }
  // A failed answer leaves the value empty, so there is nothing to release.
  EXPECT_EQ(value.data, nullptr);
  EXPECT_EQ(value.count, 0);
  settings.Reset();
  // The settings have given up their reference; the 1 is the count RefusingServices starts with.
  EXPECT_EQ(refusing.References(), 1u);
}

TEST_F(SettingsTest, KeptSettingsOutliveTheContainer) {
  container_->GetSettings().SetNumber(6, 3.0);
  ComPtr<ISettingsDa> asked = Ask();
  container_.Reset();
  AttributeValueDa value;
  const uint32_t id = 6;
  asked->GetSetting(id, value);
  EXPECT_EQ(ReadDoubles(value), std::vector<double>{3.0});
  ReleaseValue(Services(), value);
  // The test's reference and that of the settings, which asked keeps alive after the container is
  // gone.
  EXPECT_EQ(Services().References(), 2u);
  asked.Reset();
  EXPECT_EQ(Services().References(), 1u);
}

}  // namespace
}  // namespace psm::host
