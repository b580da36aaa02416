/*
 * Checks how an AttributeValue holds a typed array: setting, copying, moving, borrowing, adopting
 * and reading it, and the error codes thrown when that is not possible. Arrays come from a test
 * host reached through the fixture, whose LiveArrays count shows whether each one was given back.
 * A value can also be reserved: Reserve hands out a writable array that stays hidden from the
 * getters until CommitReserved shows it or AbortReserved drops it. Tables of cases drive many of
 * the tests, each case starting from a fresh value.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "DataCache/Errors.h"
#include "plugin/AttributeValue.h"
#include "plugin/DataTypes.h"
#include "plugin/HostServices.h"
#include "plugin/support/ValueHelpers.h"
#include "plugin/support/ValueTestHost.h"

namespace DataCache {
namespace {

using hx::dsc::WString;
using test::DataOf;
using test::Doubles;
using test::ElementsOf;
using test::Texts;
using test::TextsOf;

// Throws exactly `code` (a bare cErrCodeDa).
template <class F>
void ExpectCode(F&& f, cErrCodeDa code) {
  // An exception of another type is not caught here; it leaves the helper and fails the test
  // through GoogleTest.
  try {
    f();
    ADD_FAILURE() << "no exception, expected code " << code;
  } catch (cErrCodeDa thrown) {
    EXPECT_EQ(thrown, code);
  }
}

class ValueBasics : public test::ValueTest {};

TEST_F(ValueBasics, EmptyValueIsAllZero) {
  const AttributeValue v;
  EXPECT_EQ(DataOf(v), nullptr);
  EXPECT_EQ(v.flags, 0u);
  EXPECT_EQ(v.type, 0u);
  EXPECT_EQ(v.count, 0);
}

TEST_F(ValueBasics, SetArrayCopiesEveryTypeWithElements) {
  // Room for three elements of 16 bytes, the widest type compared here. Strings have the next test
  // to themselves, as they cannot be made from raw bytes.
  alignas(16) unsigned char source[3 * 16];
  // Multiplying by 7 and adding 1 gives 48 different bytes, so a copy that starts at a wrong
  // offset or stops early does not compare equal.
  for (size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
  for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 11u, 12u, 13u, 14u}) {
    AttributeValue v;
    v.SetArray(type, source, 3);
    EXPECT_EQ(v.GetType(), type);
    EXPECT_EQ(v.GetCount(), 3);
    EXPECT_EQ(v.flags, 0u);
    ASSERT_NE(v.GetData(), nullptr);
    EXPECT_NE(v.GetData(), source);
    EXPECT_EQ(std::memcmp(v.GetData(), source, 3 * ElementSize(type)), 0) << type;
  }
}

// Copying the string objects byte by byte would leave both arrays pointing at the same text
// blocks. The data pointers must therefore differ for each string, the empty one included.
TEST_F(ValueBasics, SetArrayCopiesStringsDeeply) {
  const WString source[] = {u"one", u"", u"a third text, long enough to need its own block"};
  AttributeValue v;
  v.SetArray(DT_STRING, source, 3);
  ASSERT_EQ(v.GetCount(), 3);
  const auto* copies = v.Elements<WString>();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copies[i], source[i]);
    EXPECT_NE(copies[i].data(), source[i].data());  // its own block
  }
}

TEST_F(ValueBasics, SetArrayCountsAndSources) {
  // These doubles also serve as the source of the DT_STRING case. Its count of INT32_MIN means no
  // elements, so they are never read as strings.
  const double three[] = {1, 2, 3};
  struct Case {
    const char* what;
    uint32_t type;
    const void* source;
    int32_t n;
    uint32_t wantType;
    int32_t wantCount;
    bool wantArray;
  };
  const Case cases[] = {
      {"three doubles", DT_DOUBLE, three, 3, DT_DOUBLE, 3, true},
      {"no elements: an empty array of the type", DT_DOUBLE, three, 0, DT_DOUBLE, 0, false},
      {"a negative count is no elements", DT_DOUBLE, three, -5, DT_DOUBLE, 0, false},
      {"the lowest count", DT_STRING, three, INT32_MIN, DT_STRING, 0, false},
      {"a null source leaves the value empty", DT_DOUBLE, nullptr, 3, 0, 0, false},
      {"DT_UNKNOWN only releases", DT_UNKNOWN, three, 3, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Starts from an owned string array, so the live count tells two things at once: 1 means the
    // old array went and a new one came, 0 that the old one went without a successor.
    AttributeValue v = Texts({u"old", u"content"});
    v.SetArray(c.type, c.source, c.n);
    EXPECT_EQ(v.GetType(), c.wantType) << c.what;
    EXPECT_EQ(v.GetCount(), c.wantCount) << c.what;
    EXPECT_EQ(v.GetData() != nullptr, c.wantArray) << c.what;
    EXPECT_EQ(host_->LiveArrays(), c.wantArray ? 1u : 0u) << c.what << ": old array released";
  }
}

// An unsupported type leaves type and elements as they were, unlike DT_UNKNOWN in the test above,
// which empties the value.
TEST_F(ValueBasics, SetArrayIgnoresTypesItCannotHold) {
  const double three[] = {1, 2, 3};
  for (uint32_t type : {uint32_t{DT_BLOB}, 15u, 0xFFFFFFFFu}) {
    AttributeValue v = Doubles({7, 8});
    v.SetArray(type, three, 3);
    EXPECT_EQ(v.GetType(), DT_DOUBLE) << type;
    EXPECT_EQ(ElementsOf<double>(v), (std::vector<double>{7, 8})) << type;
  }
}

// The source lies inside the array that is being replaced, so the elements have to be copied
// before the old array goes. Two elements from index 1 of {1, 2, 3, 4} give {2, 3}; with strings,
// an early release would also destroy the text being copied.
TEST_F(ValueBasics, SetArrayFromItsOwnElements) {
  AttributeValue v = Doubles({1, 2, 3, 4});
  v.SetArray(DT_DOUBLE, v.ElementAddress(1), 2);
  EXPECT_EQ(ElementsOf<double>(v), (std::vector<double>{2, 3}));

  AttributeValue s = Texts({u"a", u"b", u"c"});
  s.SetArray(DT_STRING, s.ElementAddress(2), 1);
  EXPECT_EQ(TextsOf(s), (std::vector<std::u16string>{u"c"}));
}

// The setters run on one value in turn, each replacing the type and array of the one before. The
// live count of 1 at the end shows that none of the earlier arrays stayed behind.
TEST_F(ValueBasics, SingleElementSetters) {
  AttributeValue v;
  v.SetShort(-3);
  EXPECT_EQ(v.GetType(), DT_SHORT);
  EXPECT_EQ(ElementsOf<int16_t>(v), (std::vector<int16_t>{-3}));
  v.SetLong(-70000);
  EXPECT_EQ(v.GetType(), DT_LONG);
  EXPECT_EQ(ElementsOf<int32_t>(v), (std::vector<int32_t>{-70000}));
  v.SetDouble(2.5);
  EXPECT_EQ(v.GetType(), DT_DOUBLE);
  EXPECT_EQ(ElementsOf<double>(v), (std::vector<double>{2.5}));
  v.SetDate(TimeStamp128(5, 6));
  EXPECT_EQ(v.GetType(), DT_DATE);
  EXPECT_EQ(v.GetDate(), TimeStamp128(5, 6));
  IUnknownDa* id = host_;
  v.SetId(id);
  EXPECT_EQ(v.GetType(), DT_ID);
  EXPECT_EQ(v.GetId(), id);
  EXPECT_EQ(host_->References(), 2u);  // references are copied as plain pointers
  v.SetString(WString(u"text"));
  EXPECT_EQ(v.GetType(), DT_STRING);
  EXPECT_EQ(v.GetString(), WString(u"text"));
  EXPECT_EQ(v.GetCount(), 1);
  EXPECT_EQ(host_->LiveArrays(), 1u);
}

// While reserved, the value reports type 0, no elements and no data, although the array exists.
// SetArray, Clear and Assign are ignored, a second Reserve returns null, and the calls that work
// on ranges or elements throw.
TEST_F(ValueBasics, ReservedValueReadsEmptyAndRefuses) {
  AttributeValue v;
  auto* p = static_cast<int32_t*>(v.Reserve(DT_LONG, 5));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 5; ++i) p[i] = i * 10;
  EXPECT_TRUE(v.IsReserved());
  EXPECT_EQ(v.GetType(), 0u);
  EXPECT_EQ(v.GetCount(), 0);
  EXPECT_EQ(v.GetData(), nullptr);

  const double one = 1;
  v.SetArray(DT_DOUBLE, &one, 1);  // refused
  v.Clear();                       // refused
  v.Assign(Doubles({1}));          // refused
  EXPECT_EQ(v.Reserve(DT_LONG, 2), nullptr);
  EXPECT_TRUE(v.IsReserved());
  // The refused calls must not move or free the array, since the caller may still be writing
  // through p.
  EXPECT_EQ(DataOf(v), p);
  ExpectCode([&] { v.Truncate(1); }, eErrInvalidArgument);
  AttributeValue other = Doubles({1});
  ExpectCode([&] { v.GetRange(0, 1, other); }, eErrInvalidArgument);
  ExpectCode([&] { v.SetRange(0, other); }, eErrInvalidArgument);
  // The code differs from the three above because the value reads as DT_UNKNOWN here, a type
  // without an element size.
  ExpectCode([&] { v.ElementAddress(0); }, eErrNoElementSize);

  // Committing 3 of the 5 reserved elements makes 0, 10 and 20 visible; 30 and 40 drop out of the
  // count.
  v.CommitReserved(3);
  EXPECT_FALSE(v.IsReserved());
  EXPECT_EQ(v.GetType(), DT_LONG);
  EXPECT_EQ(ElementsOf<int32_t>(v), (std::vector<int32_t>{0, 10, 20}));
}

// The committed count is clamped to the range from 0 to the reserved 5, so 9 gives 5 and -1 gives
// 0. The type stays even when no element is kept.
TEST_F(ValueBasics, CommitKeepsAtMostTheReservedCount) {
  struct Case {
    int32_t commit;
    int32_t count;
  };
  const Case cases[] = {{3, 3}, {5, 5}, {9, 5}, {0, 0}, {-1, 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) {
    AttributeValue v;
    ASSERT_NE(v.Reserve(DT_DOUBLE, 5), nullptr);
    v.CommitReserved(c.commit);
    EXPECT_EQ(v.GetCount(), c.count) << c.commit;
    EXPECT_EQ(v.GetType(), DT_DOUBLE);
  }
}

TEST_F(ValueBasics, ReserveRefusesAndAbortGivesBack) {
  AttributeValue v = Doubles({1, 2});
  // A refused Reserve must leave the old content alone, so the value may be given up only once the
  // request is known to succeed.
  EXPECT_EQ(v.Reserve(DT_LONG, 0), nullptr);
  EXPECT_EQ(v.Reserve(DT_LONG, -1), nullptr);
  EXPECT_EQ(v.Reserve(DT_BLOB, 3), nullptr);  // the host has nothing for it
  EXPECT_EQ(ElementsOf<double>(v), (std::vector<double>{1, 2}));

  ASSERT_NE(v.Reserve(DT_STRING, 4), nullptr);  // the old content goes
  // The one live array is the reserved one; the two doubles were given back by Reserve.
  // AbortReserved therefore ends with an empty value, not with the old content.
  EXPECT_EQ(host_->LiveArrays(), 1u);
  v.AbortReserved();
  EXPECT_FALSE(v.IsReserved());
  EXPECT_EQ(v.GetCount(), 0);
  EXPECT_EQ(DataOf(v), nullptr);
  EXPECT_EQ(host_->LiveArrays(), 0u);

  v.CommitReserved(2);  // not reserved: nothing
  v.AbortReserved();
  EXPECT_EQ(v.flags, 0u);
}

// Truncate lowers the count and never raises it: 7 on five elements leaves 5. The array stays at
// its address even for a count of 0, whereas SetArray with no elements keeps no array.
TEST_F(ValueBasics, TruncateKeepsTheArray) {
  struct Case {
    int32_t n;
    int32_t count;
  };
  const Case cases[] = {{3, 3}, {5, 5}, {7, 5}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) {
    AttributeValue v = Doubles({1, 2, 3, 4, 5});
    void* array = v.GetData();
    v.Truncate(c.n);
    EXPECT_EQ(v.GetCount(), c.count) << c.n;
    EXPECT_EQ(v.GetData(), array) << c.n;
  }
}

TEST_F(ValueBasics, SwapExchangesAllFields) {
  AttributeValue a = Doubles({1});
  AttributeValue b;
  ASSERT_NE(b.Reserve(DT_LONG, 2), nullptr);
  // The snapshots hold the raw pointers instead of copies of the arrays, so the checks below can
  // tell that the arrays themselves changed hands, along with the reserved flag.
  const AttributeValueDa before_a = a, before_b = b;
  a.Swap(b);
  EXPECT_EQ(DataOf(a), DataOf(before_b));
  EXPECT_EQ(a.flags, kValueReserved);
  EXPECT_EQ(a.type, before_b.type);
  EXPECT_EQ(a.count, before_b.count);
  EXPECT_EQ(DataOf(b), DataOf(before_a));
  EXPECT_EQ(b.flags, 0u);
  EXPECT_EQ(b.type, before_a.type);
  EXPECT_EQ(b.count, before_a.count);
}

TEST_F(ValueBasics, CopyAndAssignAreDeep) {
  const AttributeValue source = Texts({u"alpha", u"beta"});
  AttributeValue copy(source);
  EXPECT_EQ(TextsOf(copy), TextsOf(source));
  EXPECT_NE(copy.GetData(), source.GetData());
  EXPECT_NE(copy.Elements<WString>()[0].data(), source.Elements<WString>()[0].data());

  AttributeValue target = Doubles({1, 2, 3});
  target = source;
  EXPECT_EQ(TextsOf(target), TextsOf(source));
  target.Assign(target);  // itself: nothing
  EXPECT_EQ(TextsOf(target), TextsOf(source));
  // One array each for source, copy and target; the doubles that target held at first are gone.
  EXPECT_EQ(host_->LiveArrays(), 3u);

  // Without elements: an empty array of the source's type.
  AttributeValue none;
  // The null source does no harm because the count is 0: the type is still set. With a positive
  // count a null source would leave the type at 0 too.
  none.SetArray(DT_DATE, nullptr, 0);
  target = none;
  EXPECT_EQ(target.GetType(), DT_DATE);
  EXPECT_EQ(target.GetCount(), 0);
  EXPECT_EQ(target.GetData(), nullptr);

  // A reserved source reads as empty.
  AttributeValue reserved;
  ASSERT_NE(reserved.Reserve(DT_DOUBLE, 2), nullptr);
  const AttributeValue fromReserved(reserved);
  EXPECT_EQ(fromReserved.GetType(), 0u);
  EXPECT_EQ(fromReserved.GetData(), nullptr);
}

TEST_F(ValueBasics, AssignFromATypeWithoutElementsEmptiesTheTarget) {
  unsigned char blob[4] = {};
  AttributeValue source;
  // Borrow accepts a type that SetArray ignores, which makes such a source possible. Assign must
  // then empty the target instead of leaving the old doubles in it.
  source.Borrow(DT_BLOB, 4, blob);
  AttributeValue target = Doubles({1, 2});
  target.Assign(source);
  EXPECT_EQ(target.GetType(), 0u);
  EXPECT_EQ(target.GetCount(), 0);
  EXPECT_EQ(host_->LiveArrays(), 0u);
}

// Moving passes on the array itself, so the address stays the same through both moves, and the
// source no longer refers to it. Otherwise two values would give back one array.
TEST_F(ValueBasics, MoveLeavesTheSourceEmpty) {
  AttributeValue a = Texts({u"moved"});
  void* array = a.GetData();
  AttributeValue b(std::move(a));
  EXPECT_EQ(b.GetData(), array);
  EXPECT_EQ(a.GetData(), nullptr);  // NOLINT: checking the moved-from state
  EXPECT_EQ(a.GetCount(), 0);
  AttributeValue c = Doubles({1});
  c = std::move(b);  // c's doubles go back
  EXPECT_EQ(c.GetData(), array);
  EXPECT_EQ(host_->LiveArrays(), 1u);
}

TEST_F(ValueBasics, AdoptTakesOrCopies) {
  const uint32_t type = DT_DOUBLE;
  const int32_t three = 3;
  void* array = host_->Allocate(type, three);
  ASSERT_NE(array, nullptr);
  // Writes the last element alone. The check for {0, 0, 9} thus also relies on the host handing
  // out zeroed arrays.
  static_cast<double*>(array)[2] = 9;
  {
    AttributeValue taken(DT_DOUBLE, 3, array, true);
    EXPECT_EQ(taken.GetData(), array);
    EXPECT_EQ(taken.flags, 0u);
    EXPECT_EQ(ElementsOf<double>(taken), (std::vector<double>{0, 0, 9}));
  }
  EXPECT_EQ(host_->LiveArrays(), 0u);  // given back with the value

  // Taken without elements: no array is kept, and none is leaked.
  void* unused = host_->Allocate(type, three);
  // With a count of 0 the value has no use for the array it was told to take, so it must give it
  // back at once; nobody else would.
  AttributeValue empty(DT_DOUBLE, 0, unused, true);
  EXPECT_EQ(empty.GetData(), nullptr);
  EXPECT_EQ(empty.GetType(), DT_DOUBLE);
  EXPECT_EQ(host_->LiveArrays(), 0u);

  const double mine[] = {4, 5};
  // The last argument, false, asks for a copy, so the constant array is read but neither kept nor
  // given back.
  AttributeValue copied(DT_DOUBLE, 2, const_cast<double*>(mine), false);
  EXPECT_NE(copied.GetData(), mine);
  EXPECT_EQ(ElementsOf<double>(copied), (std::vector<double>{4, 5}));
}

TEST_F(ValueBasics, BorrowedArraysAreNeverGivenBack) {
  double theirs[3] = {1, 2, 3};
  AttributeValue v;
  v.Borrow(DT_DOUBLE, 3, theirs);
  EXPECT_TRUE(v.IsBorrowed());
  EXPECT_EQ(v.AsDouble(2), 3);
  v.Release();  // only drops it: the host would count a foreign free
  EXPECT_FALSE(v.IsBorrowed());
  EXPECT_EQ(v.GetData(), nullptr);
  EXPECT_EQ(v.GetCount(), 0);

  v.Borrow(DT_DOUBLE, 3, theirs);
  // The setter has to let go of the borrowed pointer without freeing it or writing through it,
  // which is why theirs[0] is still 1 afterwards.
  v.SetDouble(4);  // replaces the borrowed array by an owned one
  EXPECT_FALSE(v.IsBorrowed());
  EXPECT_EQ(host_->LiveArrays(), 1u);
  EXPECT_EQ(theirs[0], 1);
}

TEST_F(ValueBasics, ReleaseKeepsTheOtherFlags) {
  AttributeValue v;
  ASSERT_NE(v.Reserve(DT_SHORT, 2), nullptr);
  // Release frees the array but leaves the reserved flag set, so the value still counts as
  // reserved with nothing behind it. AbortReserved has to cope with the missing array and clear
  // the flag.
  v.Release();
  EXPECT_EQ(v.flags, kValueReserved);
  EXPECT_EQ(DataOf(v), nullptr);
  EXPECT_EQ(host_->LiveArrays(), 0u);
  v.AbortReserved();
  EXPECT_EQ(v.flags, 0u);
}

TEST_F(ValueBasics, ElementAddress) {
  struct Case {
    uint32_t type;
    ptrdiff_t stride;
  };
  const Case cases[] = {
      {DT_BYTE, 1},   {DT_SHORT, 2},  {DT_LONG, 4},    {DT_LONGLONG, 8}, {DT_FLOAT, 4},
      {DT_DOUBLE, 8}, {DT_DATE, 16},  {DT_STRING, 24}, {DT_ID, 8},       {DT_ULONGLONG, 8},
      {DT_ULONG, 4},  {DT_USHORT, 2}, {DT_SBYTE, 1},
  };
  // The buffer is only used for address arithmetic and never read as elements, so it can stand in
  // for an array of any type, strings included.
  alignas(16) char buffer[64];
  for (const Case& c : cases) {
    AttributeValue v;
    v.Borrow(c.type, 2, buffer);
    EXPECT_EQ(static_cast<char*>(v.ElementAddress(0)), buffer);
    // Index 2 is one past the two elements and still gets an address, so the count is not checked
    // here. For DT_STRING the distance is 2 * 24 = 48 bytes.
    EXPECT_EQ(static_cast<char*>(v.ElementAddress(2)) - buffer, 2 * c.stride) << c.type;
  }
  for (uint32_t type : {uint32_t{DT_UNKNOWN}, uint32_t{DT_BLOB}, 15u}) {
    AttributeValue v;
    v.Borrow(type, 2, buffer);
    ExpectCode([&] { v.ElementAddress(0); }, eErrNoElementSize);
  }
}

TEST_F(ValueBasics, TypedReadsCheckTypeThenCountThenArray) {
  TimeStamp128 stamp(3, 4);
  IUnknownDa* id = host_;
  WString text(u"x");
  struct Case {
    const char* what;
    uint32_t type;
    int32_t count;
    void* array;
    cErrCodeDa string, date, ref;  // eErrOk: the read succeeds
  };
  // The entries with two faults fix the order. DT_STRING without elements or array gives eErrIndex
  // to GetString, so the count is looked at before the array, while the other two reads already
  // stop at the type.
  const Case cases[] = {
      {"a string", DT_STRING, 1, &text, eErrOk, eErrTypeMismatch, eErrTypeMismatch},
      {"a date", DT_DATE, 1, &stamp, eErrTypeMismatch, eErrOk, eErrTypeMismatch},
      {"a reference", DT_ID, 1, &id, eErrTypeMismatch, eErrTypeMismatch, eErrOk},
      {"a number", DT_DOUBLE, 1, &stamp, eErrTypeMismatch, eErrTypeMismatch, eErrTypeMismatch},
      {"no elements", DT_DATE, 0, &stamp, eErrTypeMismatch, eErrIndex, eErrTypeMismatch},
      {"no array", DT_ID, 1, nullptr, eErrTypeMismatch, eErrTypeMismatch, eErrNullData},
      {"no array, no elements", DT_STRING, 0, nullptr, eErrIndex, eErrTypeMismatch,
       eErrTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeValue v;
    v.Borrow(c.type, c.count, c.array);
    if (c.string == eErrOk) {
      EXPECT_EQ(v.GetString(), text);
    } else {
      ExpectCode([&] { v.GetString(); }, c.string);
    }
    if (c.date == eErrOk) {
      EXPECT_EQ(v.GetDate(), stamp);
    } else {
      ExpectCode([&] { v.GetDate(); }, c.date);
    }
    if (c.ref == eErrOk) {
      EXPECT_EQ(v.GetId(), id);
    } else {
      ExpectCode([&] { v.GetId(); }, c.ref);
    }
  }
  AttributeValue reserved;
  ASSERT_NE(reserved.Reserve(DT_STRING, 1), nullptr);
  ExpectCode([&] { reserved.GetString(); }, eErrTypeMismatch);  // reads as DT_UNKNOWN
}

TEST_F(ValueBasics, WithoutHostServices) {
  StoreInstead(nullptr);
  AttributeValue v;
  const double one = 1;
  // The host is needed as soon as an array has to be made, so one element throws while the call
  // with no elements further down succeeds.
  ExpectCode([&] { v.SetArray(DT_DOUBLE, &one, 1); }, eErrFile);
  ExpectCode([&] { v.Reserve(DT_DOUBLE, 1); }, eErrFile);
  v.SetArray(DT_DOUBLE, &one, 0);  // needs no array
  EXPECT_EQ(v.GetType(), DT_DOUBLE);
  v.Release();  // nothing to give back
  ExpectCode([] { plugin::AllocateArray(DT_DOUBLE, 1); }, eErrFile);
  // The missing host is reported even though the null pointer leaves nothing to free.
  ExpectCode([] { plugin::FreeArray(DT_DOUBLE, nullptr); }, eErrFile);
}

TEST_F(ValueBasics, RefusedAllocations) {
  test::RefusingHost& refusing = StoreRefusingHost();
  AttributeValue v = Doubles({1, 2});
  refusing.Allow(0);
  const double three[] = {1, 2, 3};
  // The old doubles are lost as well: a caller that needs to know whether the elements arrived has
  // to look at the value, since nothing is thrown.
  v.SetArray(DT_DOUBLE, three, 3);  // not an error: the value is left empty
  EXPECT_EQ(v.GetType(), 0u);
  EXPECT_EQ(v.GetData(), nullptr);
  EXPECT_EQ(host_->LiveArrays(), 0u);

  AttributeValue kept = Doubles({});
  kept.SetArray(DT_LONG, three, 0);
  // Unlike SetArray, a Reserve that the host refuses keeps what the value had, here the type
  // DT_LONG.
  EXPECT_EQ(kept.Reserve(DT_LONG, 2), nullptr);  // unchanged
  EXPECT_EQ(kept.GetType(), DT_LONG);
  EXPECT_FALSE(kept.IsReserved());
  // One refusal comes from SetArray and one from Reserve. The calls with no elements in between
  // never asked the host for an array.
  EXPECT_EQ(refusing.Refused(), 2);
}

}  // namespace
}  // namespace DataCache
