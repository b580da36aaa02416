// The instance buffer of LoadInstance: requests for the wanted attributes,
// results and instance attributes copied, never taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "DataCache/WStringDa.h"
#include "host/ComPtr.h"
#include "host/InstanceBuffer.h"
#include "host/ModelContainer.h"
#include "host/OwnedValue.h"
#include "host/RecordLists.h"
#include "host/ValueHelpers.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

// Exercises the buffer the plug-in loads one instance through. A test first names the attributes
// it wants, GetRequests then appends one request for each to a list the test owns, the values are
// filled in, and SetResults copies them back into the buffer. Instance attributes take a separate
// path by name and are copied too. Services() supplies the arrays, so its count of live arrays
// shows who still owns what after a list or value has gone out of scope.
class InstanceBufferTest : public test::HostTest {
 protected:
  // The fixture's members would otherwise live until its destructor, which runs after TearDown.
  // Resetting them here gives back their arrays and references while the base class has yet to do
  // its own teardown.
  void TearDown() override {
    buffer_.Reset();
    container_.Reset();
    HostTest::TearDown();
  }

  // The name must exist in the container, because the lookup's answer is dereferenced at once.
  Entity& EntityNamed(std::u16string_view name) { return *container_->FindEntity(name); }
  OwnedValue Own(const AttributeValueDa& value) { return OwnedValue(Services(), value); }

  // What the plug-in does in LoadInstance: take the requests and fill each
  // one's value from `fill`.
  template <class Fill>
  void Answer(OwnedRequestList& list, Fill fill) {
    // The order matters: GetRequests appends the empty records, the loop fills them in place, and
    // SetResults reads the same list. The list still owns the values afterwards and releases them
    // when it is destroyed.
    buffer_->GetRequests(list.Raw());
    for (ValueRequestDa& request : list.Items()) request.value = fill(request);
    buffer_->SetResults(list.Raw());
  }

  ComPtr<ModelContainer> container_ =
      ComPtr<ModelContainer>::Adopt(ModelContainer::Create(Services()));
  // Create hands out an object whose count is already one. Adopt takes over that reference, so
  // Reset alone brings the count to zero.
  ComPtr<InstanceBuffer> buffer_ =
      ComPtr<InstanceBuffer>::Adopt(InstanceBuffer::Create(Services()));
};

TEST_F(InstanceBufferTest, RequestsCarryTheWantedAttributesAndEmptyValues) {
  Entity& channel = EntityNamed(u"rsx_channel");
  IAttributeDa* name = channel.FindByName(u"name");
  IAttributeDa* group = channel.FindByName(u"group");
  buffer_->Want(name);
  buffer_->Want(group, 3, 2);
  // A null attribute is not dropped: it still yields a request at its own position, so three calls
  // to Want give three records.
  buffer_->Want(nullptr, 0, 0);

  OwnedRequestList list(Services());
  buffer_->GetRequests(list.Raw());
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_EQ(list[0].attribute, name);
  // Without a range, Want asks from element 1 with the largest 32-bit signed count, which means no
  // upper limit. An explicit range such as 3 and 2 passes through unchanged.
  EXPECT_EQ(list[0].first, 1);
  EXPECT_EQ(list[0].count, 0x7fffffff);
  EXPECT_EQ(list[1].attribute, group);
  EXPECT_EQ(list[1].first, 3);
  EXPECT_EQ(list[1].count, 2);
  EXPECT_EQ(list[2].attribute, nullptr);
  for (const ValueRequestDa& request : list.Items()) {
    EXPECT_EQ(request.value.data, nullptr);
    EXPECT_EQ(request.value.type, 0u);
    EXPECT_EQ(request.value.count, 0);
  }
  // Handing out requests allocates no value arrays; those come only when the values are filled.
  EXPECT_EQ(Services().LiveArrays(), 0u);
  EXPECT_EQ(buffer_->Misuses(), 0u);
}

TEST_F(InstanceBufferTest, WantAllAsksForEveryAttributeInOrder) {
  Entity& localColumn = EntityNamed(u"localcolumn");
  buffer_->WantAll(localColumn);
  OwnedRequestList list(Services());
  buffer_->GetRequests(list.Raw());
  ASSERT_EQ(list.Size(), localColumn.AttributeCount());
  for (size_t i = 0; i < list.Size(); ++i)
    EXPECT_EQ(list[i].attribute, &localColumn.AttributeAt(i));
}

TEST_F(InstanceBufferTest, ResultsAreCopiedAndTheListStaysTheCallers) {
  Entity& sequence = EntityNamed(u"double_sequence");
  IAttributeDa* values = sequence.FindByName(u"values");
  Entity& channel = EntityNamed(u"rsx_channel");
  IAttributeDa* name = channel.FindByName(u"name");
  buffer_->Want(values);
  buffer_->Want(name);
  {
    OwnedRequestList list(Services());
    // The value is chosen by attribute and not by position, so the results also show that each
    // value stayed with its own request.
    Answer(list, [&](const ValueRequestDa& request) {
      return request.attribute == values ? MakeDoubles(Services(), {1.0, 2.0})
                                         : MakeStrings(Services(), {u"Voltage"});
    });
    // Not taken: the caller's arrays are where they were.
    EXPECT_EQ(ReadDoubles(list[0].value), (std::vector<double>{1.0, 2.0}));
    // Equal contents at a different address prove a copy. Sharing the array would leave the buffer
    // with a dangling pointer once the list is destroyed.
    EXPECT_NE(buffer_->FindResult(values)->data, list[0].value.data);
  }  // the caller destroys its list
  ASSERT_EQ(buffer_->Results().size(), 2u);
  EXPECT_EQ(buffer_->Results()[0].attribute, values);
  // The result keeps the count that was asked for, not the number of values delivered, which is 2
  // here. The delivered number is in the value itself.
  EXPECT_EQ(buffer_->Results()[0].count, 0x7fffffff);
  EXPECT_EQ(ReadDoubles(*buffer_->FindResult(values)), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(ReadStrings(*buffer_->FindResult(name)), std::vector<std::u16string>{u"Voltage"});
  EXPECT_EQ(buffer_->FindResult(channel.FindByName(u"group")), nullptr);
  // Four arrays were live while the list existed, two of its own and two copies. The list took its
  // two along, so these are the buffer's.
  EXPECT_EQ(Services().LiveArrays(), 2u);

  // A second delivery replaces the first.
  {
    OwnedRequestList list(Services());
    Answer(list, [&](const ValueRequestDa&) { return AttributeValueDa(); });
  }
  EXPECT_EQ(buffer_->ResultDeliveries(), 2u);
  ASSERT_EQ(buffer_->Results().size(), 2u);
  // An attribute delivered with an empty value is still found, with count 0, whereas one that was
  // never wanted gives null. Both old arrays have gone back by now.
  EXPECT_EQ(buffer_->FindResult(values)->count, 0);
  EXPECT_EQ(Services().LiveArrays(), 0u);
}

TEST_F(InstanceBufferTest, ResultHandlesAreReferencedWhileKept) {
  test::CountedObject first;
  test::CountedObject second;
  IAttributeDa* groups = EntityNamed(u"rsx_root").FindByName(u"channelgroups");
  buffer_->Want(groups);
  {
    OwnedRequestList list(Services());
    Answer(list, [&](const ValueRequestDa&) { return MakeIds(Services(), {&first, &second}); });
  }
  // The list is already destroyed, so one reference is the object's own and the other belongs to
  // the buffer's copy. Without the second, a kept handle could outlive its object.
  EXPECT_EQ(first.references, 2u);
  EXPECT_EQ(second.references, 2u);
  EXPECT_EQ(ReadIds(*buffer_->FindResult(groups)), (std::vector<IUnknownDa*>{&first, &second}));
  buffer_.Reset();
  EXPECT_EQ(first.references, 1u);
  EXPECT_EQ(second.references, 1u);
}

TEST_F(InstanceBufferTest, InstanceAttributesAreKeptAsCopies) {
  IInstanceBufferDa* plugInView = buffer_.get();
  {
    OwnedValue unit = Own(MakeStrings(Services(), {u"s"}));
    OwnedValue samples = Own(MakeLongs(Services(), {1000}));
    plugInView->ClearInstanceAttributes();
    plugInView->AddInstanceAttribute(WStringDa(u"wf_xunit_string"), unit.Get());
    plugInView->AddInstanceAttribute(WStringDa(u"wf_samples"), samples.Get());
  }
  ASSERT_EQ(buffer_->InstanceAttributes().size(), 2u);
  EXPECT_EQ(buffer_->InstanceAttributes()[0].name, u"wf_xunit_string");
  EXPECT_EQ(buffer_->InstanceAttributes()[1].name, u"wf_samples");
  // The lookup ignores case, while the stored name keeps the spelling it was added with.
  EXPECT_EQ(ReadLongs(*buffer_->FindInstanceAttribute(u"WF_Samples")), std::vector<int32_t>{1000});
  EXPECT_EQ(ReadStrings(*buffer_->FindInstanceAttribute(u"wf_xunit_string")),
            std::vector<std::u16string>{u"s"});
  EXPECT_EQ(buffer_->FindInstanceAttribute(u"wf_start_time"), nullptr);
  EXPECT_EQ(Services().LiveArrays(), 2u);

  plugInView->ClearInstanceAttributes();
  EXPECT_TRUE(buffer_->InstanceAttributes().empty());
  EXPECT_EQ(Services().LiveArrays(), 0u);
}

TEST_F(InstanceBufferTest, AFilledRequestListIsAppendedToAndCounted) {
  buffer_->Want(EntityNamed(u"submatrix").FindByName(u"number_of_rows"));
  OwnedRequestList list(Services());
  ValueRequestDa present;
  // The 9 marks the record that was there before, so the checks can tell it from the appended one.
  present.count = 9;
  list.Append(std::move(present));
  buffer_->GetRequests(list.Raw());
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[0].count, 9);
  EXPECT_EQ(list[1].count, 0x7fffffff);
  // Appending to a list that is not empty works, but counts as one misuse.
  EXPECT_EQ(buffer_->Misuses(), 1u);
}

TEST_F(InstanceBufferTest, NoMemoryLeavesTheBufferAsItWas) {
  // Only the buffer under test allocates through the refusing object. The test's own values come
  // from Services() and can still be made after the refusal starts.
  test::RefusingServices refusing(Services());
  ComPtr<InstanceBuffer> buffer = ComPtr<InstanceBuffer>::Adopt(InstanceBuffer::Create(refusing));
  IAttributeDa* values = EntityNamed(u"long_sequence").FindByName(u"values");
  buffer->Want(values);
  OwnedRequestList list(Services());
  buffer->GetRequests(list.Raw());
  list[0].value = MakeLongs(Services(), {1, 2});
  buffer->SetResults(list.Raw());
  OwnedValue text = Own(MakeStrings(Services(), {u"kept"}));
  buffer->AddInstanceAttribute(WStringDa(u"a"), text.Get());

  refusing.Allow(0);
  // The slot's old array goes back before the assignment overwrites the pointer to it.
  ReleaseValue(Services(), list[0].value);
  list[0].value = MakeLongs(Services(), {3});
  EXPECT_THROW(buffer->SetResults(list.Raw()), cErrCodeDa);
  // A failed delivery must not leave half a result: the earlier {1, 2} is still whole, and nothing
  // of {3} shows.
  EXPECT_EQ(ReadLongs(*buffer->FindResult(values)), (std::vector<int32_t>{1, 2}));
  try {
    buffer->AddInstanceAttribute(WStringDa(u"b"), text.Get());
    ADD_FAILURE() << "no failure";
  } catch (cErrCodeDa code) {
    EXPECT_EQ(code, eErrNoMemory);
  }
  // Only "a" from before the refusal remains; the failed "b" left no record without a value.
  EXPECT_EQ(buffer->InstanceAttributes().size(), 1u);
  buffer.Reset();
  // The buffer had to be reset first, as it holds a reference to its services object. The one left
  // is the local variable's own.
  EXPECT_EQ(refusing.References(), 1u);
}

}  // namespace
}  // namespace psm::host
