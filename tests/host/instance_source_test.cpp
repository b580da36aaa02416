// The instance source: writes and instance attributes handed to the plug-in
// as fresh copies that it then owns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "DataCache/WStringDa.h"
#include "host/ComPtr.h"
#include "host/InstanceSource.h"
#include "host/ModelContainer.h"
#include "host/OwnedValue.h"
#include "host/RecordLists.h"
#include "host/ValueHelpers.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

// Exercises the source that feeds writes and instance attributes to the plug-in. A test queues
// values, which the source copies, and NextValue then hands out one fresh copy per call in the
// order they were added, returning 0 at the end until Rewind starts over. Instance attributes do
// not depend on that position: each query appends copies of all of them to the caller's list. The
// caller must release whatever it receives, and the live array counts tell those copies from the
// kept ones.
class InstanceSourceTest : public test::HostTest {
 protected:
  void TearDown() override {
    // The source gives back its kept arrays and handles here, before the base class tears down,
    // and not later in the fixture's destructor.
    source_.Reset();
    container_.Reset();
    HostTest::TearDown();
  }

  IAttributeDa* AttributeOf(std::u16string_view entity, std::u16string_view name) {
    // Both the entity and its container must exist at this point, since the lookup's answer is
    // used without a check. The attribute returned is borrowed from the container.
    return container_->FindEntity(entity)->FindByName(name);
  }
  OwnedValue Own(const AttributeValueDa& value) { return OwnedValue(Services(), value); }

  ComPtr<ModelContainer> container_ =
      ComPtr<ModelContainer>::Adopt(ModelContainer::Create(Services()));
  ComPtr<InstanceSource> source_ =
      ComPtr<InstanceSource>::Adopt(InstanceSource::Create(Services()));
};

TEST_F(InstanceSourceTest, WritesComeInOrderAsCopiesTheCallerOwns) {
  IAttributeDa* name = AttributeOf(u"rsx_channel", u"name");
  IAttributeDa* values = AttributeOf(u"double_sequence", u"values");
  {
    OwnedValue text = Own(MakeStrings(Services(), {u"Channel 1"}));
    OwnedValue numbers = Own(MakeDoubles(Services(), {1.5, -2.0, 3.25}));
    source_->AddValue(name, text.Get());
    // The 4 is the position of the first element. With three numbers and no explicit count, the
    // request covers elements 4 to 6. The call above leaves the position out and gets 1.
    source_->AddValue(values, numbers.Get(), 4);
  }  // the source keeps copies of its own
  EXPECT_EQ(source_->ValueCount(), 2u);

  ValueRequestDa first;
  ASSERT_EQ(source_->NextValue(first), 1);
  EXPECT_EQ(first.attribute, name);
  EXPECT_EQ(first.first, 1);
  // The count is taken from the value when AddValue is given none: 1 for the single string, 3 for
  // the numbers below.
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(ReadStrings(first.value), std::vector<std::u16string>{u"Channel 1"});

  ValueRequestDa second;
  ASSERT_EQ(source_->NextValue(second), 1);
  EXPECT_EQ(second.attribute, values);
  EXPECT_EQ(second.first, 4);
  EXPECT_EQ(second.count, 3);
  EXPECT_EQ(ReadDoubles(second.value), (std::vector<double>{1.5, -2.0, 3.25}));
  EXPECT_EQ(source_->Delivered(), 2u);

  // The delivered arrays are the caller's: releasing them leaves the kept ones.
  const size_t kept = 2;
  // The test's own two arrays went at the end of the inner block, so four are live: two kept by
  // the source and two delivered.
  EXPECT_EQ(Services().LiveArrays(), kept + 2);
  ReleaseValue(Services(), first.value);
  ReleaseValue(Services(), second.value);
  EXPECT_EQ(Services().LiveArrays(), kept);
  EXPECT_EQ(source_->Misuses(), 0u);
}

TEST_F(InstanceSourceTest, EndLeavesTheRequestUntouchedAndRewindStartsOver) {
  IAttributeDa* rows = AttributeOf(u"submatrix", u"number_of_rows");
  OwnedValue four = Own(MakeLongs(Services(), {4}));
  source_->AddValue(rows, four.Get());

  ValueRequestDa request;
  ASSERT_EQ(source_->NextValue(request), 1);
  ReleaseValue(Services(), request.value);

  ValueRequestDa after;
  // The 77 and 88 are markers. They would be overwritten if NextValue wrote to the request before
  // finding that nothing is left.
  after.first = 77;
  after.count = 88;
  EXPECT_EQ(source_->NextValue(after), 0);
  // Asking again after the end is allowed and gives 0 again; the position does not wrap around.
  EXPECT_EQ(source_->NextValue(after), 0);
  EXPECT_EQ(after.first, 77);
  EXPECT_EQ(after.count, 88);
  EXPECT_EQ(after.attribute, nullptr);
  EXPECT_EQ(after.value.data, nullptr);

  source_->Rewind();
  // Rewind also sets the delivered count back to zero, so it counts since the last start and not
  // over the source's lifetime.
  EXPECT_EQ(source_->Delivered(), 0u);
  ValueRequestDa again;
  ASSERT_EQ(source_->NextValue(again), 1);
  EXPECT_EQ(ReadLongs(again.value), std::vector<int32_t>{4});
  ReleaseValue(Services(), again.value);

  InstanceSource* empty = InstanceSource::Create(Services());
  // A source with no writes is at its end from the first call.
  EXPECT_EQ(empty->NextValue(after), 0);
  EXPECT_EQ(empty->Release(), 0u);
}

TEST_F(InstanceSourceTest, CountNullAttributeAndEmptyValuesPassAsGiven) {
  OwnedValue numbers = Own(MakeDoubles(Services(), {1.0, 2.0}));
  // The explicit count of 5 is kept although the value holds only two numbers, and so is the
  // position 0. The source passes a range on without checking it against the value.
  source_->AddValue(nullptr, numbers.Get(), 0, 5);
  OwnedValue none = Own(MakeDoubles(Services(), {}));
  source_->AddValue(AttributeOf(u"rsx_root", u"description"), none.Get());

  ValueRequestDa request;
  ASSERT_EQ(source_->NextValue(request), 1);
  EXPECT_EQ(request.attribute, nullptr);
  EXPECT_EQ(request.first, 0);
  EXPECT_EQ(request.count, 5);
  ReleaseValue(Services(), request.value);

  ValueRequestDa empty;
  // An empty value is still a write: NextValue returns 1 and the type arrives, but there is no
  // array to release.
  ASSERT_EQ(source_->NextValue(empty), 1);
  EXPECT_EQ(empty.value.type, DT_DOUBLE);
  EXPECT_EQ(empty.value.count, 0);
  EXPECT_EQ(empty.value.data, nullptr);
  EXPECT_EQ(empty.count, 0);
}

TEST_F(InstanceSourceTest, StringsAreCopiedDeeply) {
  OwnedValue texts = Own(MakeStrings(Services(), {u"explicit", u""}));
  source_->AddValue(AttributeOf(u"localcolumn", u"sequence_representation"), texts.Get());
  ValueRequestDa one;
  ValueRequestDa two;
  source_->NextValue(one);
  // Rewinding delivers the same write a second time, which gives two copies of one kept value to
  // compare.
  source_->Rewind();
  source_->NextValue(two);
  const auto* a = static_cast<WStringDa*>(one.value.data);
  const auto* b = static_cast<WStringDa*>(two.value.data);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The arrays must differ, and so must the characters inside them. If the two strings shared one
  // block, assigning to the first would show through in the second.
  EXPECT_NE(a[0].CStr(), b[0].CStr());
  // The plug-in may assign to what it owns without touching the other copy.
  static_cast<WStringDa*>(one.value.data)[0].Assign(u"changed by the plug-in");
  EXPECT_EQ(ReadStrings(two.value), (std::vector<std::u16string>{u"explicit", u""}));
  ReleaseValue(Services(), one.value);
  ReleaseValue(Services(), two.value);
}

TEST_F(InstanceSourceTest, KeptHandlesHoldAReferenceDeliveredOnesDoNot) {
  test::CountedObject group;
  {
    OwnedValue ids = Own(MakeIds(Services(), {&group, nullptr}));
    source_->AddValue(AttributeOf(u"rsx_root", u"channelgroups"), ids.Get());
  }
  // One reference is the object's own, the other is held by the source's kept copy. The null
  // handle beside it is carried along without a reference.
  EXPECT_EQ(group.references, 2u);
  ValueRequestDa request;
  ASSERT_EQ(source_->NextValue(request), 1);
  EXPECT_EQ(ReadIds(request.value), (std::vector<IUnknownDa*>{&group, nullptr}));
  // Delivery adds no reference, so a delivered handle is valid only while someone else holds the
  // object.
  EXPECT_EQ(group.references, 2u);
  // Releasing the delivered array leaves the handle's count alone. The drop from 2 to 1 comes from
  // resetting the source, which gives up its kept copy.
  ReleaseValue(Services(), request.value);
  source_.Reset();
  EXPECT_EQ(group.references, 1u);
}

TEST_F(InstanceSourceTest, InstanceAttributesAreAppendedToTheCallersList) {
  {
    OwnedValue unit = Own(MakeStrings(Services(), {u"mV"}));
    OwnedValue rate = Own(MakeDoubles(Services(), {0.001}));
    source_->AddInstanceAttribute(u"wf_xunit_string", unit.Get());
    source_->AddInstanceAttribute(u"wf_increment", rate.Get());
  }
  // The second round finds the same two attributes, so a query does not use them up and the copies
  // destroyed in the first round were not the kept ones.
  for (int round = 0; round < 2; ++round) {
    InstanceAttributeListDa list;
    source_->GetInstanceAttributes(list);
    ASSERT_EQ(RecordCount(list), 2u);
    EXPECT_EQ(list.begin[0].name.View(), u"wf_xunit_string");
    EXPECT_EQ(ReadStrings(list.begin[0].value), std::vector<std::u16string>{u"mV"});
    EXPECT_EQ(list.begin[1].name.View(), u"wf_increment");
    EXPECT_EQ(ReadDoubles(list.begin[1].value), std::vector<double>{0.001});
    EXPECT_EQ(list.begin[1].reserved1, 0);
    EXPECT_EQ(list.begin[1].reserved2, 0);
    // List and records are the caller's: freed here as the plug-in frees them.
    DestroyRecords(Services(), list);
  }
  EXPECT_EQ(source_->InstanceAttributeQueries(), 2u);
  // Both lists have been destroyed, so these two arrays are the source's own.
  EXPECT_EQ(Services().LiveArrays(), 2u);

  InstanceSource* none = InstanceSource::Create(Services());
  InstanceAttributeListDa list;
  none->GetInstanceAttributes(list);
  // With nothing to append, the list gets no storage at all and there is nothing to destroy.
  EXPECT_EQ(list.begin, nullptr);
  EXPECT_EQ(none->Release(), 0u);
}

TEST_F(InstanceSourceTest, FilledArgumentsAreCountedAsMisuse) {
  OwnedValue numbers = Own(MakeDoubles(Services(), {1.0}));
  source_->AddValue(AttributeOf(u"double_sequence", u"values"), numbers.Get());
  source_->AddInstanceAttribute(u"a", numbers.Get());

  OwnedAttributeList list(Services());
  InstanceAttributeRecordDa present;
  present.name.Assign(u"present");
  list.Append(std::move(present));
  source_->GetInstanceAttributes(list.Raw());
  // The record already present stays in front, and the new one is appended after it in spite of
  // the misuse.
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[0].name.View(), u"present");
  EXPECT_EQ(list[1].name.View(), u"a");
  EXPECT_EQ(source_->Misuses(), 1u);

  double own = 5.0;
  ValueRequestDa filled;
  filled.value.data = &own;
  // The value points at a local variable, so it is marked as borrowed and is not the services
  // object's to free.
  filled.value.flags = kValueBorrowed;
  filled.value.type = DT_DOUBLE;
  filled.value.count = 1;
  ASSERT_EQ(source_->NextValue(filled), 1);
  EXPECT_EQ(source_->Misuses(), 2u);
  // The request is filled anyway and its old pointer replaced. The release below therefore gives
  // back the delivered array and not the local variable.
  EXPECT_NE(filled.value.data, &own);
  ReleaseValue(Services(), filled.value);
}

TEST_F(InstanceSourceTest, NoArrayRaisesNoMemoryAndKeepsThePosition) {
  test::RefusingServices refusing(Services());
  ComPtr<InstanceSource> source = ComPtr<InstanceSource>::Adopt(InstanceSource::Create(refusing));
  OwnedValue numbers = Own(MakeDoubles(Services(), {1.0, 2.0}));
  source->AddValue(nullptr, numbers.Get());
  source->AddInstanceAttribute(u"x", numbers.Get());

  // The refusal starts only after both values were added, because AddValue and
  // AddInstanceAttribute need arrays for their copies too.
  refusing.Allow(0);
  ValueRequestDa request;
  try {
    source->NextValue(request);
    ADD_FAILURE() << "no failure";
  } catch (cErrCodeDa code) {
    EXPECT_EQ(code, eErrNoMemory);
  }
  EXPECT_EQ(request.value.data, nullptr);
  // A failed delivery does not count and does not move the position; otherwise this write would be
  // lost to the caller.
  EXPECT_EQ(source->Delivered(), 0u);
  InstanceAttributeListDa list;
  EXPECT_THROW(source->GetInstanceAttributes(list), cErrCodeDa);
  // The failed query leaves no half-built record in the list.
  EXPECT_EQ(RecordCount(list), 0u);
  DestroyRecords(Services(), list);

  // Allocation works again from here, and the same request object can be reused because the
  // failure left it empty.
  refusing.Allow(-1);
  ASSERT_EQ(source->NextValue(request), 1);
  EXPECT_EQ(ReadDoubles(request.value), (std::vector<double>{1.0, 2.0}));
  ReleaseValue(Services(), request.value);
  source.Reset();
  // The source held a reference to the refusing object, so it is reset before the count is read.
  EXPECT_EQ(refusing.References(), 1u);
}

TEST_F(InstanceSourceTest, ReachedThroughTheInterface) {
  // The plug-in sees only IInstanceSourceDa, slots 4 and 17.
  OwnedValue numbers = Own(MakeFloats(Services(), {0.5f}));
  source_->AddValue(AttributeOf(u"float_sequence", u"values"), numbers.Get());
  source_->AddInstanceAttribute(u"wf_start_offset", numbers.Get());
  IInstanceSourceDa* plugInView = source_.get();
  ValueRequestDa request;
  int delivered = 0;
  // The loop relies on NextValue returning 0 at the end, as a plug-in would.
  while (plugInView->NextValue(request)) {
    ++delivered;
    EXPECT_EQ(ReadFloats(request.value), std::vector<float>{0.5f});
    ReleaseValue(Services(), request.value);
    // Each call should get an empty request, since one with a filled value is counted as misuse.
    request = ValueRequestDa();
  }
  EXPECT_EQ(delivered, 1);
  OwnedAttributeList list(Services());
  plugInView->GetInstanceAttributes(list.Raw());
  EXPECT_EQ(list.Size(), 1u);
}

}  // namespace
}  // namespace psm::host
