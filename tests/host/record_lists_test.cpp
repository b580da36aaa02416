// Record lists on malloc storage: growing keeps every record intact,
// appending takes the record's value, destroying gives everything back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DataCache/Values.h"
#include "host/RecordLists.h"
#include "host/ValueHelpers.h"
#include "host/support/HostTest.h"

namespace psm::host {
namespace {

using namespace DataCache;

using RecordListsTest = test::HostTest;

TEST_F(RecordListsTest, GrowingKeepsNamesAndValues) {
  InstanceAttributeListDa list;
  const int kRecords = 100;  // several reallocations
  for (int i = 0; i < kRecords; ++i) {
    InstanceAttributeRecordDa record;
    // Eleven characters plus i: the 10 of the prefix, one letter and i times x. For i = 27 that is
    // B and 27 x, 38 in all. The differing lengths show a record that ends up in the wrong place
    // while the list grows.
    const std::u16string name = u"attribute " +
                                std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                std::u16string(static_cast<size_t>(i), u'x');
    record.name.Assign(name);
    record.value = MakeLongs(Services(), {i});
    AppendRecord(list, std::move(record));
    // Taken: nothing left in the source to free twice.
    EXPECT_EQ(record.value.data, nullptr);
  }
  ASSERT_EQ(RecordCount(list), static_cast<size_t>(kRecords));
  EXPECT_GE(list.capacity, list.end);
  int i = 0;
  for (const InstanceAttributeRecordDa& record : Records(list)) {
    EXPECT_EQ(record.name.Size(), 11u + static_cast<size_t>(i));
    EXPECT_EQ(ReadLongs(record.value), std::vector<int32_t>{i});
    ++i;
  }
  // One array for each record: growing neither copied an array nor gave one back.
  EXPECT_EQ(Services().LiveArrays(), static_cast<size_t>(kRecords));
  DestroyRecords(Services(), list);
  // With all three pointers null, the freed block can no longer be reached through the list.
  EXPECT_EQ(list.begin, nullptr);
  EXPECT_EQ(list.end, nullptr);
  EXPECT_EQ(list.capacity, nullptr);
  EXPECT_EQ(Services().LiveArrays(), 0u);
}

TEST_F(RecordListsTest, RequestListsTakeValuesAndFreeThem) {
  ValueRequestListDa list;
  for (int i = 0; i < 9; ++i) {
    ValueRequestDa request;
    request.first = i;
    request.count = 2;
    request.value = MakeDoubles(Services(), {1.0, 2.0});
    AppendRecord(list, std::move(request));
    // Both the pointer and the count are cleared, so the source reads as an empty value.
    EXPECT_EQ(request.value.data, nullptr);
    EXPECT_EQ(request.value.count, 0);
  }
  EXPECT_EQ(RecordCount(list), 9u);
  EXPECT_EQ(list.begin[8].first, 8);
  DestroyRecords(Services(), list);
  EXPECT_EQ(Services().LiveArrays(), 0u);
  DestroyRecords(Services(), list);  // an empty list is fine
}

TEST_F(RecordListsTest, ListsMadeElsewhereAreFreedToo) {
  // A list as the plug-in hands one over: a malloc block of its own size.
  ValueRequestListDa list;
  list.begin = static_cast<ValueRequestDa*>(std::malloc(3 * sizeof(ValueRequestDa)));
  ASSERT_NE(list.begin, nullptr);
  // malloc gives raw memory, so the one record in use is constructed in place. The other two slots
  // stay raw until a record is put there.
  new (list.begin) ValueRequestDa();
  list.begin->value = MakeLongs(Services(), {1});
  list.end = list.begin + 1;
  // Room for three with one in use: the append below fits into the block as it is.
  list.capacity = list.begin + 3;
  ValueRequestDa more;
  more.value = MakeLongs(Services(), {2});
  AppendRecord(list, std::move(more));
  EXPECT_EQ(RecordCount(list), 2u);
  EXPECT_EQ(ReadLongs(list.begin[1].value), std::vector<int32_t>{2});
  DestroyRecords(Services(), list);
  EXPECT_EQ(Services().LiveArrays(), 0u);
}

TEST_F(RecordListsTest, OwnedListFreesWhenItGoes) {
  {
    // The inner block ends the list's life before the counts after it are checked.
    OwnedAttributeList list(Services());
    InstanceAttributeRecordDa record;
    record.name.Assign(u"wf_xname");
    record.value = MakeStrings(Services(), {u"Time"});
    list.Append(std::move(record));
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].name.View(), u"wf_xname");
    list.Clear();
    EXPECT_TRUE(list.Empty());
    InstanceAttributeRecordDa again;
    // Appended after Clear, which empties the list but leaves it usable.
    again.value = MakeDoubles(Services(), {1.0});
    list.Append(std::move(again));
    // The test's own reference and the one the list holds, which Clear does not give up.
    EXPECT_EQ(Services().References(), 2u);
  }
  EXPECT_EQ(Services().LiveArrays(), 0u);
  EXPECT_EQ(Services().References(), 1u);
}

}  // namespace
}  // namespace psm::host
