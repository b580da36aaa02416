// Building and reading value records in host programs, and the owned value
// that gives its array back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "DataCache/Values.h"
#include "DataCache/WStringDa.h"
#include "host/OwnedValue.h"
#include "host/ValueHelpers.h"
#include "host/support/HostTest.h"

namespace DataCache {
// Found by argument lookup when the readers' results are compared.
static bool operator==(const TimeStamp128Da& a, const TimeStamp128Da& b) {
  return a.fraction == b.fraction && a.seconds == b.seconds;
}
}  // namespace DataCache

namespace psm::host {
namespace {

using namespace DataCache;

using ValueHelpersTest = test::HostTest;

// Make, check type and count, read back, release.
template <class T, class Make, class Read>
void RoundTrip(HostServices& services, uint32_t type, std::vector<T> elements, Make make,
               Read read) {
  AttributeValueDa value = make(services, std::span<const T>(elements));
  EXPECT_EQ(value.type, type);
  EXPECT_EQ(value.count, static_cast<int32_t>(elements.size()));
  EXPECT_EQ(value.flags, 0u);
  // Needs a services object without live arrays on entry, since this counts all of them. Strings
  // give 1 here as well, however many elements there are.
  EXPECT_EQ(services.LiveArrays(), 1u);
  EXPECT_EQ(read(value), elements);
  ReleaseValue(services, value);
  // Release empties the whole record, so the value cannot lead to the array again.
  EXPECT_EQ(value.data, nullptr);
  EXPECT_EQ(value.type, 0u);
  EXPECT_EQ(value.count, 0);
  EXPECT_EQ(services.LiveArrays(), 0u);
}

TEST_F(ValueHelpersTest, EveryTypeRoundTrips) {
  HostServices& s = Services();
  // The readers and makers are overloaded; pick the span forms.
  using std::span;
  // The element type is spelled out because a braced list gives nothing to deduce it from. The
  // cast is needed for a like reason: an overloaded name alone does not fix the type of Make.
  RoundTrip<uint8_t>(
      s, DT_BYTE, {0, 255, 7},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const uint8_t>)>(MakeBytes),
      ReadBytes);
  RoundTrip<int8_t>(
      s, DT_SBYTE, {-128, 127},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const int8_t>)>(MakeSBytes),
      ReadSBytes);
  RoundTrip<int16_t>(
      s, DT_SHORT, {-32768, 15},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const int16_t>)>(MakeShorts),
      ReadShorts);
  RoundTrip<uint16_t>(
      s, DT_USHORT, {65535},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const uint16_t>)>(MakeUShorts),
      ReadUShorts);
  RoundTrip<int32_t>(
      s, DT_LONG, {INT32_MIN, 0, INT32_MAX},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const int32_t>)>(MakeLongs),
      ReadLongs);
  RoundTrip<uint32_t>(
      s, DT_ULONG, {UINT32_MAX},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const uint32_t>)>(MakeULongs),
      ReadULongs);
  RoundTrip<int64_t>(
      s, DT_LONGLONG, {INT64_MIN, 1},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const int64_t>)>(MakeLongLongs),
      ReadLongLongs);
  RoundTrip<uint64_t>(
      s, DT_ULONGLONG, {UINT64_MAX},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const uint64_t>)>(MakeULongLongs),
      ReadULongLongs);
  RoundTrip<float>(
      s, DT_FLOAT, {0.5f, -1e30f},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const float>)>(MakeFloats),
      ReadFloats);
  RoundTrip<double>(
      s, DT_DOUBLE, {1.0 / 3.0, -0.0, 1e300},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const double>)>(MakeDoubles),
      ReadDoubles);
  RoundTrip<TimeStamp128Da>(
      s, DT_DATE, {{0, 0}, {1ull << 63, -1}},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const TimeStamp128Da>)>(MakeDates),
      ReadDates);
  RoundTrip<std::u16string>(
      s, DT_STRING, {u"", u"Spannung", u"\u00B5V"},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<const std::u16string>)>(MakeStrings),
      ReadStrings);
  test::CountedObject a;
  // A null among the handles has to come back as null.
  RoundTrip<IUnknownDa*>(
      s, DT_ID, {&a, nullptr},
      static_cast<AttributeValueDa (*)(IHostServicesDa&, span<IUnknownDa* const>)>(MakeIds),
      ReadIds);
  EXPECT_EQ(a.references, 1u);  // plain pointers, no references
}

TEST_F(ValueHelpersTest, EmptyInputGivesATypedValueWithoutArray) {
  AttributeValueDa value = MakeDoubles(Services(), {});
  EXPECT_EQ(value.type, DT_DOUBLE);
  EXPECT_EQ(value.count, 0);
  EXPECT_EQ(value.data, nullptr);
  EXPECT_EQ(Services().TotalAllocations(), 0u);
  EXPECT_TRUE(ReadDoubles(value).empty());
  // An empty value still has a type, and the wrong reader refuses it.
  EXPECT_THROW(ReadLongs(value), std::invalid_argument);
  ReleaseValue(Services(), value);
  // The span is typed to call the form that takes views; the round trip above used the u16string
  // form.
  AttributeValueDa strings = MakeStrings(Services(), std::span<const std::u16string_view>());
  EXPECT_EQ(strings.type, DT_STRING);
  EXPECT_EQ(strings.data, nullptr);
}

TEST_F(ValueHelpersTest, ReadersCheckTypeAndArray) {
  AttributeValueDa longs = MakeLongs(Services(), {1, 2});
  EXPECT_THROW(ReadDoubles(longs), std::invalid_argument);
  // Same width, other sign: the type code has to match exactly, and conversion is left to
  // ReadAsDoubles.
  EXPECT_THROW(ReadULongs(longs), std::invalid_argument);
  EXPECT_THROW(ReadStrings(longs), std::invalid_argument);
  // While reserved the value reads as empty.
  longs.flags |= kValueReserved;
  EXPECT_TRUE(ReadLongs(longs).empty());
  EXPECT_TRUE(ReadAsDoubles(longs).empty());
  // The flag hid the array without changing it; with the flag cleared the value is released as an
  // ordinary one.
  longs.flags = 0;
  ReleaseValue(Services(), longs);

  AttributeValueDa unknown;
  // The count is ignored while the type is 0.
  unknown.count = 3;
  EXPECT_TRUE(ReadDoubles(unknown).empty());  // type 0 has nothing to read
  AttributeValueDa broken;
  broken.type = DT_DOUBLE;
  broken.count = 2;
  // Two elements are announced, but there is no array to read them from.
  EXPECT_THROW(ReadDoubles(broken), std::invalid_argument);
}

TEST_F(ValueHelpersTest, ReadAsDoublesConvertsNumbers) {
  struct Case {
    AttributeValueDa value;
    double expected;
  };
  HostServices& s = Services();
  // The values are plain records holding pointers, so they can be copied into the vector; the loop
  // below releases each array once. The numbers come out exactly: 2 to the power 40 does not fit
  // in 32 bits but is well within the 53 a double keeps, and UINT64_MAX has all bits set, which is
  // -1 as a signed number.
  std::vector<Case> cases = {
      {MakeBytes(s, {255}), 255.0},
      {MakeSBytes(s, {-1}), -1.0},
      {MakeShorts(s, {-2}), -2.0},
      {MakeUShorts(s, {65535}), 65535.0},
      {MakeLongs(s, {-3}), -3.0},
      {MakeULongs(s, {4294967295u}), 4294967295.0},
      {MakeLongLongs(s, {-(int64_t{1} << 40)}), -1099511627776.0},
      // Code 11 is read as the plug-in reads it: signed.
      {MakeULongLongs(s, {UINT64_MAX}), -1.0},
      {MakeFloats(s, {0.25f}), 0.25},
      {MakeDoubles(s, {-7.5}), -7.5},
  };
  for (Case& c : cases) {
    EXPECT_EQ(ReadAsDoubles(c.value), std::vector<double>{c.expected}) << c.value.type;
    ReleaseValue(s, c.value);
  }
  // The loop variable is a copy that shares its array with the list element, so one release per
  // round gives the array back. A string is refused even when its text is a number.
  for (AttributeValueDa other :
       {MakeStrings(s, {u"1"}), MakeDates(s, {{0, 0}}), MakeIds(s, {nullptr})}) {
    EXPECT_THROW(ReadAsDoubles(other), std::invalid_argument) << other.type;
    ReleaseValue(s, other);
  }
}

TEST_F(ValueHelpersTest, MakeValueRefusesWhatItCannotCopy) {
  const double numbers[] = {1.0, 2.0};
  EXPECT_THROW(MakeValue(Services(), DT_DOUBLE, numbers, -1), std::invalid_argument);
  EXPECT_THROW(MakeValue(Services(), DT_DOUBLE, nullptr, 2), std::invalid_argument);
  // DT_BLOB is refused as soon as there is an element to copy; the call below with count 0 copies
  // nothing and keeps the type.
  EXPECT_THROW(MakeValue(Services(), DT_BLOB, numbers, 1), std::invalid_argument);
  EXPECT_THROW(MakeValue(Services(), 15, numbers, 1), std::invalid_argument);
  AttributeValueDa none = MakeValue(Services(), DT_BLOB, nullptr, 0);
  EXPECT_EQ(none.type, DT_BLOB);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(Services().LiveArrays(), 0u);
}

TEST_F(ValueHelpersTest, RefusedArraysThrowBadAllocWithoutLeaks) {
  test::RefusingServices refusing(Services());
  // The first Allocate already returns null, which the makers must turn into an exception instead
  // of writing through it.
  refusing.Allow(0);
  EXPECT_THROW(MakeDoubles(refusing, {1.0}), std::bad_alloc);
  EXPECT_THROW(MakeStrings(refusing, {u"a"}), std::bad_alloc);
  // Read from the real services object, to which refusing passes its calls on.
  EXPECT_EQ(Services().LiveArrays(), 0u);
}

TEST_F(ValueHelpersTest, CopiesAreDeepAndOwned) {
  AttributeValueDa texts = MakeStrings(Services(), {u"one", u"two"});
  AttributeValueDa copy = CopyValue(Services(), texts);
  ASSERT_NE(copy.data, texts.data);
  // Changes the source after copying: were only pointers to the text copied, the copy would read
  // "changed" as well.
  static_cast<WStringDa*>(texts.data)[0].Assign(u"changed");
  EXPECT_EQ(ReadStrings(copy), (std::vector<std::u16string>{u"one", u"two"}));
  ReleaseValue(Services(), copy);

  // A borrowed source is copied into an array of the copy's own; releasing
  // the borrowed value leaves its array alone.
  double numbers[] = {1.0, 2.0, 3.0};
  AttributeValueDa borrowed;
  borrowed.data = numbers;
  borrowed.flags = kValueBorrowed;
  borrowed.type = DT_DOUBLE;
  borrowed.count = 3;
  AttributeValueDa owned = CopyValue(Services(), borrowed);
  EXPECT_EQ(owned.flags, 0u);
  EXPECT_EQ(ReadDoubles(owned), (std::vector<double>{1.0, 2.0, 3.0}));
  ReleaseValue(Services(), owned);
  // Resets the record but must not hand its array to Free, as numbers lies on the stack; the
  // misuse count below would show it.
  ReleaseValue(Services(), borrowed);
  EXPECT_EQ(borrowed.data, nullptr);
  EXPECT_EQ(borrowed.flags, 0u);
  EXPECT_EQ(Services().MisusedFrees(), 0u);

  AttributeValueDa reserved = MakeLongs(Services(), {1});
  reserved.flags = kValueReserved;
  // A reserved source counts as empty, so its copy has no array although one lies behind the flag.
  AttributeValueDa fromReserved = CopyValue(Services(), reserved);
  EXPECT_EQ(fromReserved.data, nullptr);
  EXPECT_EQ(fromReserved.count, 0);
  reserved.flags = 0;
  ReleaseValue(Services(), reserved);
  ReleaseValue(Services(), texts);
}

TEST_F(ValueHelpersTest, ReferencesOfHandleValues) {
  test::CountedObject a;
  test::CountedObject b;
  AttributeValueDa ids = MakeIds(Services(), {&a, nullptr, &b, &a});
  // One reference for each place in the array, not for each object: a stands in two places and
  // goes from 1 to 3, b goes from 1 to 2, and null is passed over.
  AddReferences(ids);
  EXPECT_EQ(a.references, 3u);
  EXPECT_EQ(b.references, 2u);
  ReleaseReferences(ids);
  EXPECT_EQ(a.references, 1u);
  EXPECT_EQ(b.references, 1u);
  // The places are cleared as their references are given up, so a second call would find nothing
  // to release. The count stays 4, and the array itself still has to be given back.
  EXPECT_EQ(ReadIds(ids), (std::vector<IUnknownDa*>(4, nullptr)));
  ReleaseValue(Services(), ids);

  AttributeValueDa longs = MakeLongs(Services(), {1, 2});  // not handles: untouched
  AddReferences(longs);
  ReleaseReferences(longs);
  EXPECT_EQ(ReadLongs(longs), (std::vector<int32_t>{1, 2}));
  ReleaseValue(Services(), longs);
}

TEST_F(ValueHelpersTest, OwnedValueGivesItsArrayBack) {
  {
    OwnedValue value(Services(), MakeDoubles(Services(), {1.0}));
    // The test's own reference and that of value.
    EXPECT_EQ(Services().References(), 2u);
    OwnedValue moved(std::move(value));
    EXPECT_EQ(value.Get().data, nullptr);
    EXPECT_EQ(moved.Type(), DT_DOUBLE);
    OwnedValue assigned(Services(), MakeLongs(Services(), {1, 2}));
    assigned = std::move(moved);  // the longs go back here
    EXPECT_EQ(Services().LiveArrays(), 1u);
    EXPECT_EQ(ReadDoubles(assigned.Get()), std::vector<double>{1.0});
  }
  EXPECT_EQ(Services().LiveArrays(), 0u);
  EXPECT_EQ(Services().References(), 1u);

  OwnedValue detached(Services(), MakeLongs(Services(), {5}));
  // Hands the array to the caller, together with the duty to release it. The services reference is
  // dropped at once, not when detached goes out of scope.
  AttributeValueDa raw = detached.Detach();
  EXPECT_EQ(detached.Count(), 0);
  EXPECT_EQ(Services().References(), 1u);
  EXPECT_EQ(ReadLongs(raw), std::vector<int32_t>{5});
  ReleaseValue(Services(), raw);
}

TEST_F(ValueHelpersTest, ReferencedCopyHoldsItsHandles) {
  test::CountedObject a;
  AttributeValueDa ids = MakeIds(Services(), {&a});
  {
    // kReferenced makes the copy hold a reference on each handle until it is destroyed; the plain
    // copy below takes bare pointers and leaves the count at 2.
    OwnedValue kept = OwnedValue::Copy(Services(), ids, OwnedValue::Handles::kReferenced);
    EXPECT_TRUE(kept.HoldsReferences());
    EXPECT_EQ(a.references, 2u);
    OwnedValue plain = OwnedValue::Copy(Services(), ids);
    EXPECT_EQ(a.references, 2u);
  }
  EXPECT_EQ(a.references, 1u);
  // ids holds bare pointers, so only its array has to go.
  ReleaseValue(Services(), ids);
}

}  // namespace
}  // namespace psm::host
