// The exported functions through dlopen, as a host built on its own uses
// them. Each test loads the library afresh, so the stored host services
// object starts out empty.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataCache/Errors.h"
#include "DataCache/IInterface.h"
#include "e2e/support/CountingServices.h"
#include "host/PluginLibrary.h"

namespace {

using namespace DataCache;

using CountingHost = psm::e2e::CountingServices;

// The caller owns the returned library, so leaving the scope of the pointer unloads it. The
// reference count tests put it in an inner block for that reason and look at the host afterwards.
std::unique_ptr<psm::host::PluginLibrary> Load() {
  return std::make_unique<psm::host::PluginLibrary>(PSM_PLUGIN_PATH);
}

// A value that no entry point would write.
void* const kUntouched = reinterpret_cast<void*>(0x1234);

// The preset code matters in mode 0 alone: 0 stays 0 with no text, while 5 is kept and gets the
// message. Mode 1 clears a preset 7 to 0, and the other modes tried, 2, -1 and 100, overwrite
// whatever was there with 157 and leave the text empty.
TEST(DriverInit, Modes) {
  struct Case {
    int16_t mode;
    uint32_t presetCode;
    uint32_t code;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, 0, 0, u""},     {0, 5, 5, u"Unable to initialize the memory methods"},
      {1, 0, 0, u""},     {1, 7, 0, u""},
      {2, 0, 157, u""},   {-1, 0, 157, u""},
      {100, 3, 157, u""},
  };
  auto lib = Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " preset " << c.presetCode);
    // A new status for each row keeps the text of the mode 0 failure from showing up in the rows
    // after it.
    cStatusDa status;
    status.code = c.presetCode;
    lib->DriverInit(c.mode, status);
    EXPECT_EQ(c.code, status.code);
    EXPECT_EQ(std::u16string_view(c.text), status.text.View());
  }
}

TEST(Qdp, NullHostThenHostStoresTheLaterOne) {
  // Declared outside the block because unloading the library calls Release on the stored host,
  // which must still exist then.
  CountingHost host;
  {
    auto lib = Load();
    cStatusDa status;
    void* out = nullptr;
    lib->Qdp(nullptr, IID_Refused, &out, status);
    EXPECT_EQ(0u, host.references);
    lib->Qdp(&host, IID_Refused, &out, status);
    EXPECT_EQ(1u, host.references);
    lib->Qdp(&host, IID_Refused, &out, status);
    EXPECT_EQ(1u, host.references) << "one reference only, however often it is passed";
  }
  EXPECT_EQ(0u, host.references) << "released when the library is unloaded";
}

TEST(Qdp, TwoHostsKeepTheFirst) {
  CountingHost first, second;
  {
    auto lib = Load();
    cStatusDa status;
    void* out = nullptr;
    lib->Qdp(&first, IID_Refused, &out, status);
    lib->Qdp(&second, IID_Refused, &out, status);
    EXPECT_EQ(1u, first.references);
    EXPECT_EQ(0u, second.references);
  }
  EXPECT_EQ(0u, first.references);
}

// The code alone does not tell a caller whether it got an object: the refused identifier reports 0
// and writes null, while an unknown one reports 1 and leaves the out pointer as it was.
TEST(Qdp, IdentifierAnswers) {
  const GUID unknown = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  struct Case {
    const char* name;
    GUID iid;
    bool outWritten;
    bool outNull;
    uint32_t code;
  };
  const Case cases[] = {
      {"refused identifier", IID_Refused, true, true, 0},
      {"unknown identifier", unknown, false, false, 1},
      {"IUnknown", IID_IUnknown, false, false, 1},
      {"IInfo", IID_IInfo, false, false, 1},
      {"driver", IID_IInterface, true, false, 0},
  };
  CountingHost host;
  auto lib = Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cStatusDa status;
    // Starting from a marker instead of null separates "not written" from "null written", which
    // the two columns of the table check apart.
    void* out = kUntouched;
    lib->Qdp(&host, c.iid, &out, status);
    EXPECT_EQ(c.code, status.code);
    EXPECT_EQ(c.outWritten, out != kUntouched);
    if (c.outWritten) {
      EXPECT_EQ(c.outNull, out == nullptr);
    }
    // The driver row returns an object with a reference that belongs to the caller, so it is given
    // back before the next row.
    if (c.outWritten && out) static_cast<plugin::IInterface*>(out)->Release();
  }
}

TEST(Qdp, DriverSharesOneCountAcrossItsInterfaces) {
  CountingHost host;
  auto lib = Load();
  plugin::IInterface* driver = lib->CreateDriver(&host);
  ASSERT_NE(nullptr, driver);

  void* info = kUntouched;
  // The pointer comes back as void*, so it has to be cast to the interface that was asked for. The
  // next check shows that the two addresses differ, and a cast to the wrong one would call through
  // the wrong table.
  ASSERT_EQ(S_OK, driver->QueryInterface(IID_IInfo, &info));
  EXPECT_NE(static_cast<void*>(driver), info) << "IInfo is a subobject of its own";
  void* same = nullptr;
  ASSERT_EQ(S_OK, static_cast<plugin::IInfo*>(info)->QueryInterface(IID_IInterface, &same));
  EXPECT_EQ(static_cast<void*>(driver), same);

  // A refusal by the driver replaces the marker with null, unlike the entry point, which leaves
  // the pointer alone for IUnknown.
  void* refused = kUntouched;
  EXPECT_EQ(E_NOINTERFACE, driver->QueryInterface(IID_IUnknown, &refused));
  EXPECT_EQ(nullptr, refused);
  EXPECT_EQ(E_NOINTERFACE, driver->QueryInterface(IID_Refused, &refused));
  EXPECT_EQ(nullptr, refused);

  // 1 at creation, +1 for IInfo, +1 for the IInterface asked through IInfo.
  EXPECT_EQ(4u, driver->AddRef());
  // Releasing through either interface lowers the same count: 4 becomes 3 through IInfo, then 2, 1
  // and 0 through the driver, after which neither pointer may be used.
  EXPECT_EQ(3u, static_cast<plugin::IInfo*>(info)->Release());
  EXPECT_EQ(2u, driver->Release());
  EXPECT_EQ(1u, driver->Release());
  EXPECT_EQ(0u, driver->Release());
}

// The exceptions are thrown inside the library and caught here by type, which works when both
// sides agree on the type information of the thrown types.
TEST(Qdp, FailuresAreCaughtByTypeInASeparateHost) {
  CountingHost host;
  auto lib = Load();
  plugin::IInterface* driver = lib->CreateDriver(&host);
  ASSERT_NE(nullptr, driver);

  WStringDa empty;
  try {
    IPluginInstanceDa* out = nullptr;
    driver->GetInstanceByKey(empty, &out);
    ADD_FAILURE() << "no exception";
  } catch (const ToIntMsgDa& msg) {
    EXPECT_EQ(16u, msg.code);
    EXPECT_EQ(u"ToRSXDriver(342): ERROR(16): Unable to return instance for empty string!",
              msg.text.View());
  }

  // Save on a driver that was given no parameters throws the bare error code, not a message
  // object, so it needs a catch clause of its own type.
  try {
    driver->Save();
    ADD_FAILURE() << "no exception";
  } catch (cErrCodeDa code) {
    EXPECT_EQ(eErrInvalidArgument, code);
  }
  driver->Release();
}

}  // namespace
