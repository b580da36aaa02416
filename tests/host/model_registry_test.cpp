// The record of data models that AddModel keeps and AttachModel reads.
#include <gtest/gtest.h>

#include "DataCache/EntryPoints.h"
#include "DataCache/Values.h"
#include "host/ComPtr.h"
#include "host/ModelContainer.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

class ModelRegistryTest : public test::HostTest {
 protected:
  // Members die only after TearDown, so the container has to go before the base class checks the
  // services object.
  void TearDown() override {
    container_.Reset();
    HostTest::TearDown();
  }

  // Starts from a filled string, so that a getter that appends or leaves the text alone shows up.
  // The text is copied because out dies on return, and an index without a model gives a readable
  // mismatch instead of a null access.
  std::u16string AddressOf(uint32_t index) {
    IModelDa* model = container_->GetModel(index);
    if (!model) return u"<none>";
    WStringDa out(u"old content");
    return std::u16string(model->GetAddress(out).View());
  }

  ComPtr<ModelContainer> container_ =
      ComPtr<ModelContainer>::Adopt(ModelContainer::Create(Services()));
};

TEST_F(ModelRegistryTest, ModelsInOrderOfRegistration) {
  EXPECT_EQ(container_->GetModelCount(), 0);
  EXPECT_EQ(container_->GetModel(0), nullptr);

  container_->AddModel(WStringDa(kModelAddress), WStringDa());
  container_->AddModel(WStringDa(u"http://localhost/Other"), WStringDa(u"other"));
  ASSERT_EQ(container_->GetModelCount(), 2);
  EXPECT_EQ(AddressOf(0), kModelAddress);
  EXPECT_EQ(AddressOf(1), u"http://localhost/Other");
  EXPECT_EQ(container_->GetModel(2), nullptr);
  EXPECT_EQ(container_->GetModel(UINT32_MAX), nullptr);

  const Model* other = container_->FindModel(u"http://localhost/Other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Name(), u"other");
  // Registered with an empty name, which is kept as it is; the address alone identifies the model.
  EXPECT_EQ(container_->FindModel(kModelAddress)->Name(), u"");
}

TEST_F(ModelRegistryTest, AnAddressIsRecordedOnceComparedExactly) {
  const std::u16string address(kModelAddress);
  container_->RegisterModel(address, u"first");
  // Registering a known address again changes nothing: the count stays 1 and the first name is
  // kept.
  container_->RegisterModel(address, u"second");
  EXPECT_EQ(container_->GetModelCount(), 1);
  EXPECT_EQ(container_->FindModel(address)->Name(), u"first");

  // Addresses differing in case or by a further character are other models.
  std::u16string upper = address;
  // Only the first letter changes. An entity name would still match, an address does not.
  upper[0] = u'H';
  container_->RegisterModel(upper, u"");
  container_->RegisterModel(address + u"/", u"");
  EXPECT_EQ(container_->GetModelCount(), 3);
  EXPECT_EQ(AddressOf(2), address + u"/");
}

}  // namespace
}  // namespace psm::host
