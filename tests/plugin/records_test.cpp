/*
 * Checks who owns the value arrays behind requests, attribute records and lists, and that the
 * host's own record types and the wrappers used here work on the same memory. Each test runs
 * against the reference host that the fixture stored. LiveArrays on that host counts arrays not
 * yet given back, so the number expected after a copy, move, clear or destroy shows whether one
 * was leaked, shared or freed too early. The later tests cross the boundary both ways: a list
 * filled as a host would fill it is grown and destroyed here, and a list built here is read
 * through the host's type.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "plugin/RecordList.h"
#include "plugin/Records.h"
#include "plugin/support/ValueHelpers.h"
#include "plugin/support/ValueTestHost.h"

namespace DataCache {
namespace {

using hx::dsc::WString;
using test::AttributeOf;
using test::DataOf;
using test::Doubles;
using test::ElementsOf;
using test::Texts;
using test::TextsOf;

class Records : public test::ValueTest {};

// Serves only as a recognisable address for comparisons. No attribute object lies behind it, so
// nothing may be called through the result.
IAttributeDa* FakeAttribute(int& anchor) {
  return reinterpret_cast<IAttributeDa*>(&anchor);
}

TEST_F(Records, RequestDefaultsAndStartIndex) {
  const ValueRequest request;
  EXPECT_EQ(request.first, 1);
  EXPECT_EQ(request.count, 0);
  EXPECT_EQ(AttributeOf(request), nullptr);
  EXPECT_EQ(request.Value().GetType(), 0u);
  EXPECT_EQ(request.Value().GetData(), nullptr);

  struct Case {
    int32_t first;
    int32_t start;
  };
  // Positions count from 1 and indexes from 0, so 100 becomes 99, while 0 and below clamp to 0.
  // INT32_MIN must be clamped before 1 is subtracted, or the subtraction would overflow.
  const Case cases[] = {
      {1, 0}, {0, 0}, {2, 1}, {100, 99}, {-5, 0}, {INT32_MIN, 0}, {INT32_MAX, INT32_MAX - 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ValueRequest(c.first, 0x7fffffff).StartIndex(), c.start) << c.first;
  }
}

TEST_F(Records, RequestWithoutAttributeIsRefused) {
  const ValueRequest none(1, 3);
  // Caught by hand instead of with EXPECT_THROW because the code that was thrown is checked too.
  try {
    none.Attribute();
    ADD_FAILURE() << "no exception";
  } catch (cErrCodeDa code) {
    EXPECT_EQ(code, eErrBadRequest);
  }
  int anchor = 0;
  const ValueRequest some(1, 3, FakeAttribute(anchor));
  EXPECT_EQ(&some.Attribute(), FakeAttribute(anchor));
}

TEST_F(Records, RequestsOwnTheirValues) {
  int anchor = 0;
  ValueRequest request(3, 2, FakeAttribute(anchor));
  request.Value() = Texts({u"x", u"y"});
  {
    ValueRequest copy(request);
    EXPECT_EQ(copy.first, 3);
    EXPECT_EQ(copy.count, 2);
    EXPECT_EQ(AttributeOf(copy), AttributeOf(request));
    EXPECT_EQ(TextsOf(copy.Value()), TextsOf(request.Value()));
    EXPECT_NE(copy.Value().GetData(), request.Value().GetData());
    ValueRequest assigned;
    // Gives the target an array of its own first, so the assignment below has something to
    // release. A leaked one would show as a fourth live array.
    assigned.Value() = Doubles({1});
    assigned = copy;
    EXPECT_EQ(TextsOf(assigned.Value()), TextsOf(request.Value()));
    ValueRequest moved(std::move(assigned));
    EXPECT_EQ(assigned.Value().GetData(), nullptr);  // NOLINT: moved-from state
    // The three are held by request, copy and moved; assigned handed its array on. Leaving the
    // block frees two of them, which gives the 1 checked below.
    EXPECT_EQ(host_->LiveArrays(), 3u);
  }
  EXPECT_EQ(host_->LiveArrays(), 1u);
}

TEST_F(Records, AttributeRecordsCarryNameAndValue) {
  InstanceAttributeRecord record(WString(u"name"), Doubles({1, 2}));
  EXPECT_EQ(record.Name(), WString(u"name"));
  EXPECT_EQ(record.name.View(), u"name");  // the host reads the same bytes
  EXPECT_EQ(record.reserved1, 0);
  EXPECT_EQ(record.reserved2, 0);
  EXPECT_EQ(ElementsOf<double>(record.Value()), (std::vector<double>{1, 2}));

  InstanceAttributeRecord copy(record);
  copy.Name() += u" changed";
  EXPECT_EQ(record.Name(), WString(u"name"));
  EXPECT_NE(copy.Value().GetData(), record.Value().GetData());

  InstanceAttributeRecord target;
  target = std::move(copy);
  EXPECT_EQ(target.Name(), WString(u"name changed"));
  // One array belongs to record and one to target. The move brought copy's array along instead of
  // making a third.
  EXPECT_EQ(host_->LiveArrays(), 2u);
}

TEST_F(Records, ListsGrowAndKeepTheirRecords) {
  InstanceAttributeList list;
  EXPECT_TRUE(list.empty());
  std::vector<std::u16string> names;
  for (int i = 0; i < 40; ++i) {
    // Lengths cycle from 17 to 23 characters, so neighbouring records differ and one that was
    // mixed up while the list grew would be noticed.
    names.push_back(u"attribute number " + std::u16string(static_cast<size_t>(i % 7), u'x'));
    list.push_back(
        InstanceAttributeRecord(WString(std::u16string_view(names.back())), Texts({names.back()})));
  }
  ASSERT_EQ(list.size(), 40u);
  EXPECT_GE(list.capacity(), 40u);
  for (uint32_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].Name().View(), names[i]);
    EXPECT_EQ(TextsOf(list[i].Value()), (std::vector<std::u16string>{names[i]}));
  }
  // One array per record: the temporaries are gone, and moving to larger blocks neither duplicated
  // nor dropped a value.
  EXPECT_EQ(host_->LiveArrays(), 40u);

  const uint32_t capacity = list.capacity();
  // Ends the records and gives back their arrays but keeps the block for reuse; destroy further
  // down gives up the block as well, leaving capacity 0.
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.capacity(), capacity);
  EXPECT_EQ(host_->LiveArrays(), 0u);

  list.emplace_back(WString(u"again"), Doubles({3}));
  InstanceAttributeList moved(std::move(list));
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(list.size(), 0u);  // NOLINT: moved-from state
  moved.destroy();
  EXPECT_EQ(moved.capacity(), 0u);
  EXPECT_EQ(host_->LiveArrays(), 0u);
}

TEST_F(Records, PushingACopyOfItsOwnRecord) {
  ValueRequestList list;
  list.push_back(ValueRequest(1, 1));
  list[0].Value() = Texts({u"self"});
  // The argument refers to an element inside the block being replaced, so the new record must be
  // made before the old block goes away.
  for (int i = 0; i < 9; ++i) list.push_back(list[0]);  // grows while copying from itself
  ASSERT_EQ(list.size(), 10u);
  for (const ValueRequest& r : list) {
    EXPECT_EQ(TextsOf(r.Value()), (std::vector<std::u16string>{u"self"}));
  }
  EXPECT_EQ(host_->LiveArrays(), 10u);
}

// What a host does: records of its own layout, appended in malloc'ed storage,
// with value arrays from its services object.
InstanceAttributeListDa HostFilledList(psm::host::HostServices& host, int records) {
  InstanceAttributeListDa list;
  auto* storage = static_cast<InstanceAttributeRecordDa*>(
      std::malloc(sizeof(InstanceAttributeRecordDa) * static_cast<size_t>(records)));
  // An empty range at the start of raw storage: end advances as records are constructed, and
  // capacity points one past the block. After the loop end equals capacity, so the next append has
  // to grow.
  list.begin = list.end = storage;
  list.capacity = storage + records;
  for (int i = 0; i < records; ++i) {
    auto* record = new (list.end++) InstanceAttributeRecordDa();
    record->name.Assign(u"host attribute");
    const uint32_t type = DT_STRING;
    const int32_t count = 2;
    auto* strings = static_cast<WStringDa*>(host.Allocate(type, count));
    // Element 0 is left as Allocate delivered it, and the caller expects it to read as an empty
    // text.
    strings[1].Assign(u"a value the host wrote");
    record->value.data = strings;
    // Must be the type passed to Allocate, because the array is later freed under the type the
    // record names.
    record->value.type = type;
    record->value.count = count;
  }
  return list;
}

TEST_F(Records, ListsFromTheHostAreReadGrownAndFreedHere) {
  InstanceAttributeListDa fromHost = HostFilledList(*host_, 3);
  // The result refers to fromHost itself, not to a copy, which is why destroying the list also
  // nulls fromHost.begin.
  InstanceAttributeList& list = AsList(fromHost);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].Name(), WString(u"host attribute"));
  EXPECT_EQ(TextsOf(list[1].Value()),
            (std::vector<std::u16string>{u"", u"a value the host wrote"}));

  list.push_back(InstanceAttributeRecord(WString(u"mine"), Doubles({1})));  // full: grows
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Name(), WString(u"host attribute"));
  // Three arrays came from the host's records and one from the record pushed here; growing the
  // list leaves the values' arrays alone.
  EXPECT_EQ(host_->LiveArrays(), 4u);
  list.destroy();  // records, their values and the host's storage all go
  EXPECT_EQ(fromHost.begin, nullptr);
  EXPECT_EQ(host_->LiveArrays(), 0u);
}

TEST_F(Records, ListsMadeHereAreReadByTheHost) {
  ValueRequestList list;
  int anchor = 0;
  list.push_back(ValueRequest(2, 5, FakeAttribute(anchor)));
  list[0].Value() = Doubles({4, 5});
  // Reads the list through the host's type, where the size is just the distance between two
  // pointers.
  const ValueRequestListDa& seen = list;
  ASSERT_EQ(seen.end - seen.begin, 1);
  EXPECT_EQ(seen.begin->first, 2);
  EXPECT_EQ(seen.begin->count, 5);
  EXPECT_EQ(AttributeOf(*seen.begin), FakeAttribute(anchor));
  EXPECT_EQ(seen.begin->value.type, uint32_t{DT_DOUBLE});
  EXPECT_EQ(static_cast<const double*>(DataOf(seen.begin->value))[1], 5);
}

}  // namespace
}  // namespace DataCache
