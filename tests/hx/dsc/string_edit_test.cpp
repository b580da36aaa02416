// Editing operations of String and WString and the growth of their blocks.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "hx/dsc/Exception.h"
#include "hx/dsc/StringBase.h"
#include "support/Strings.h"

namespace hx::dsc {
namespace {

using hx::test::Ascii;
using hx::test::Str;
using hx::test::Text;

// Each TYPED_TEST below runs once for String and once for WString; Unit is then the character type
// of the one being tested.
template <class S>
class StringEdit : public ::testing::Test {};
using Both = ::testing::Types<String, WString>;
TYPED_TEST_SUITE(StringEdit, Both);

TYPED_TEST(StringEdit, Operations) {
  using S = TypeParam;
  using Unit = typename S::value_type;
  const std::basic_string<Unit> xyz = Text<Unit>("xyz");
  const Unit x = 'x';
  // The edit runs on a fresh string made from start, so the rows do not depend on each other.
  struct Row {
    const char* name;
    const char* start;
    std::function<void(S&)> edit;
    const char* expected;
  };
  // Positions come before counts: "assign part" takes 3 units from index 2 of "012345". Counts
  // past the end are cut, so replace(4, 100) on "abcdef" removes only "ef", and pop_back on an
  // empty string does nothing. When the source lies in the string itself, its old content counts:
  // inserting the "cd" of "abcd" at 1 gives "acdbcd", although opening the gap moves those very
  // units.
  const Row rows[] = {
      {"assign text", "abc", [&](S& s) { s.assign(xyz.c_str()); }, "xyz"},
      {"assign counted", "abc", [&](S& s) { s.assign(xyz.c_str(), 2); }, "xy"},
      {"assign part", "abc", [&](S& s) { s.assign(Str<Unit>("012345"), 2, 3); }, "234"},
      {"assign fill", "abc", [&](S& s) { s.assign(4, x); }, "xxxx"},
      {"assign range", "abc", [&](S& s) { s.assign(xyz.data(), xyz.data() + 1); }, "x"},
      {"append text", "abc", [&](S& s) { s.append(xyz.c_str()); }, "abcxyz"},
      {"append part", "abc", [&](S& s) { s.append(Str<Unit>("012345"), 4); }, "abc45"},
      {"append fill", "ab", [&](S& s) { s.append(2, x); }, "abxx"},
      {"append view", "ab", [&](S& s) { s.append(std::basic_string_view<Unit>(xyz)); }, "abxyz"},
      {"+= unit", "ab", [&](S& s) { s += x; }, "abx"},
      {"push_back", "", [&](S& s) { s.push_back(x); }, "x"},
      {"pop_back", "ab", [&](S& s) { s.pop_back(); }, "a"},
      {"pop_back empty", "", [&](S& s) { s.pop_back(); }, ""},
      {"insert front", "abc", [&](S& s) { s.insert(0, xyz.c_str()); }, "xyzabc"},
      {"insert middle", "abc", [&](S& s) { s.insert(1, xyz.c_str(), 2); }, "axybc"},
      {"insert end", "abc", [&](S& s) { s.insert(3, Str<Unit>("xyz"), 1, 1); }, "abcy"},
      {"insert fill", "abc", [&](S& s) { s.insert(2, 3, x); }, "abxxxc"},
      {"replace shorter", "abcdef", [&](S& s) { s.replace(1, 3, xyz.c_str(), 1); }, "axef"},
      {"replace longer", "abcdef", [&](S& s) { s.replace(1, 1, xyz.c_str()); }, "axyzcdef"},
      {"replace clamps", "abcdef", [&](S& s) { s.replace(4, 100, xyz.c_str()); }, "abcdxyz"},
      {"replace with part", "abc", [&](S& s) { s.replace(0, 1, Str<Unit>("0123"), 1, 2); }, "12bc"},
      {"replace fill", "abc", [&](S& s) { s.replace(1, 1, 3, x); }, "axxxc"},
      {"erase middle", "abcdef", [&](S& s) { s.erase(1, 2); }, "adef"},
      {"erase tail", "abcdef", [&](S& s) { s.erase(3); }, "abc"},
      {"erase all", "abcdef", [&](S& s) { s.erase(); }, ""},
      {"erase at end", "abc", [&](S& s) { s.erase(3, 5); }, "abc"},
      {"resize down", "abcdef", [&](S& s) { s.resize(2); }, "ab"},
      {"resize up with fill", "ab", [&](S& s) { s.resize(5, x); }, "abxxx"},
      {"clear", "abc", [&](S& s) { s.clear(); }, ""},
      // The source lies in the string itself.
      {"append itself", "abc", [&](S& s) { s.append(s); }, "abcabc"},
      {"append own tail", "abcd", [&](S& s) { s.append(s.data() + 2, 2); }, "abcdcd"},
      {"insert own part", "abcd", [&](S& s) { s.insert(1, s.data() + 2, 2); }, "acdbcd"},
      {"replace by itself", "abc", [&](S& s) { s.replace(1, 1, s); }, "aabcc"},
      {"assign own tail", "abcdef", [&](S& s) { s.assign(s.data() + 3); }, "def"},
      // Through a second name, so that no compiler takes it for a slip.
      {"assign itself", "abc",
       [&](S& s) {
         const S& same = s;
         s = same;
       },
       "abc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    S s = Str<Unit>(row.start);
    row.edit(s);
    EXPECT_EQ(Ascii(s), row.expected);
    // Each edit must leave a terminator behind the last unit, which comparing the text alone need
    // not reveal.
    EXPECT_EQ(s.c_str()[s.size()], 0);
  }
}

TYPED_TEST(StringEdit, GrowingAsksForTwiceTheNewLengthPlusOne) {
  using Unit = typename TypeParam::value_type;
  TypeParam s;
  s.append(Str<Unit>("abc"));
  // The capacity leaves out the terminator, so a block of 7 units reports 6.
  EXPECT_EQ(s.capacity(), 6u);  // block of 2 * 3 + 1 units
  // Kept to tell by its address whether a later append moved the text.
  const Unit* block = s.data();
  // Three more units make 6, which fills the capacity exactly.
  s.append(Str<Unit>("def"));
  EXPECT_EQ(s.data(), block);  // fits: no new block
  s.push_back('g');
  EXPECT_EQ(s.capacity(), 14u);  // grew to 7: 2 * 7 + 1 units
  EXPECT_EQ(Ascii(s), "abcdefg");
  s.erase(1);
  EXPECT_EQ(s.capacity(), 14u);  // shrinking keeps the block
  s.reserve(100);
  EXPECT_EQ(s.capacity(), 100u);  // reserve is exact
  EXPECT_EQ(Ascii(s), "a");
}

// An allocator that records requests and refuses those above a limit.
struct FakeAllocator {
  // Static, because the code under test takes a plain function and no object. The state thus
  // carries over between tests, and each has to clear it first.
  static inline std::vector<size_t> requests;
  static inline size_t limit = 0;
  // Handed out for any size granted, even close to 4 GiB. Only its address is compared, and
  // nothing may be written through it on the strength of the size asked for.
  static inline char block[64];
  static void* Allocate(size_t bytes) {
    // Recorded before the decision, so refused requests are listed too.
    requests.push_back(bytes);
    return bytes <= limit ? block : nullptr;
  }
};

TEST(StringGrowth, FallsBackToTheExactSize) {
  using string_detail::AllocateForGrowth;
  uint32_t units = 0;
  // limit is the largest request granted, requests the byte counts expected in order, and units
  // the size reported back. A units of 0 marks a row that must throw.
  struct Row {
    uint32_t length, unitSize;
    size_t limit;
    std::vector<size_t> requests;
    uint32_t units;
  };
  // For length 10 and 2-byte units the first request is (2 * 10 + 1) * 2 = 42 bytes; if refused,
  // (10 + 1) * 2 = 22 follows. Byte counts must fit 32 bits as well: in the last row 0xFFFFFFFF *
  // 2 and then 0x80000000 * 2 are both too large, so the allocator is not called at all.
  const Row rows[] = {
      {10, 2, 100, {42}, 21},                                    // 2n + 1 granted
      {10, 2, 30, {42, 22}, 11},                                 // refused: n + 1
      {0x80000000u, 1, ~size_t{0}, {0x80000001u}, 0x80000001u},  // 2n overflows
      {0x7FFFFFFFu, 1, ~size_t{0}, {0xFFFFFFFFu}, 0xFFFFFFFFu},  // 2n + 1 just fits
      {0x7FFFFFFFu, 2, ~size_t{0}, {}, 0},  // bytes overflow twice: nothing asked
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    FakeAllocator::requests.clear();
    FakeAllocator::limit = row.limit;
    if (row.units == 0) {
      EXPECT_THROW(AllocateForGrowth(row.length, row.unitSize, &units, &FakeAllocator::Allocate),
                   exception::OutOfRange);
    } else {
      EXPECT_EQ(AllocateForGrowth(row.length, row.unitSize, &units, &FakeAllocator::Allocate),
                FakeAllocator::block);
      EXPECT_EQ(units, row.units);
    }
    // Compared after a throw as well, to show that a size that cannot be represented is never
    // asked for.
    EXPECT_EQ(FakeAllocator::requests, row.requests);
  }
}

TEST(StringGrowth, ReportsOnlyTheSecondFailure) {
  using string_detail::AllocateForGrowth;
  uint32_t units = 0;
  FakeAllocator::requests.clear();
  FakeAllocator::limit = 0;
  // A first refusal, at 21 bytes, is swallowed; only when 11 bytes are refused too does bad_alloc
  // come out. Sizes that cannot be represented give OutOfRange instead, so callers can tell the
  // two apart.
  EXPECT_THROW(AllocateForGrowth(10, 1, &units, &FakeAllocator::Allocate), std::bad_alloc);
  EXPECT_EQ(FakeAllocator::requests, (std::vector<size_t>{21, 11}));
  // n + 1 itself overflows.
  FakeAllocator::requests.clear();
  EXPECT_THROW(AllocateForGrowth(0xFFFFFFFFu, 1, &units, &FakeAllocator::Allocate),
               exception::OutOfRange);
  EXPECT_TRUE(FakeAllocator::requests.empty());
}

TYPED_TEST(StringEdit, ResultsPast32BitsThrowBoundExceeded) {
  using Unit = typename TypeParam::value_type;
  TypeParam s = Str<Unit>("ab");
  // Takes the edit as a function so that the three calls below share one check. An exception of
  // another type is not caught here and fails the test.
  const auto tooLarge = [](const std::function<void()>& edit) {
    try {
      edit();
      ADD_FAILURE() << "nothing thrown";
    } catch (const exception::BoundExceeded2& e) {
      EXPECT_STREQ(e.what(),
                   "A request was made that would exceed the bounds: Resulting string too large");
      EXPECT_EQ(e.GetPortableCode(), 0x8ABC7007u);
    }
  };
  tooLarge([&] { s.append(0xFFFFFFFFu, 'x'); });
  // 2 + 0xFFFFFFFE is 2^32, one past the largest length, and would wrap to 0 in 32 bits. The
  // replace below reaches the same sum, as it removes one unit and adds 0xFFFFFFFF.
  tooLarge([&] { s.insert(1, 0xFFFFFFFEu, 'x'); });
  tooLarge([&] { s.replace(0, 1, 0xFFFFFFFFu, 'x'); });
  EXPECT_EQ(Ascii(s), "ab");  // unchanged
}

}  // namespace
}  // namespace hx::dsc
