/*
 * Checks how AttributeValue copies a stretch of its elements out with GetRange and writes one in
 * with SetRange. Calls expected to fail run through CodeOf, which turns a thrown code into a value
 * to compare, and the target is read again afterwards. Arrays come from the fixture's host, so its
 * count of live arrays shows whether replaced ones were given back. A refusing host with an
 * allowance of 0 makes allocation fail; it has to be installed after the owned arrays of the test
 * exist. Borrowed arrays supply a null array or a huge count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataCache/Errors.h"
#include "plugin/AttributeValue.h"
#include "plugin/support/ValueHelpers.h"
#include "plugin/support/ValueTestHost.h"

namespace DataCache {
namespace {

using hx::dsc::WString;
using test::Doubles;
using test::ElementsOf;
using test::Texts;
using test::TextsOf;

// The code thrown by f, or eErrOk when it returns.
template <class F>
cErrCodeDa CodeOf(F&& f) {
  // Catches cErrCodeDa alone, so an exception of another type leaves this function instead of
  // passing for a code.
  try {
    f();
    return eErrOk;
  } catch (cErrCodeDa code) {
    return code;
  }
}

class ValueRange : public test::ValueTest {};

TEST_F(ValueRange, GetRangeCases) {
  struct Case {
    int32_t start, n;
    cErrCodeDa code;
    std::vector<double> want;  // empty: `out` cleared
  };
  // A start from 0 up to and including the count of 5 is valid, and n is cut to what remains:
  // start 3 with n 10 leaves 5 - 3 = 2 elements, 40 and 50.
  const Case cases[] = {
      {0, 5, eErrOk, {10, 20, 30, 40, 50}},
      {1, 2, eErrOk, {20, 30}},
      {3, 10, eErrOk, {40, 50}},  // fewer remain
      {0, INT32_MAX, eErrOk, {10, 20, 30, 40, 50}},
      {4, 1, eErrOk, {50}},
      {5, 3, eErrOk, {}},  // start at the count: nothing left
      {0, 0, eErrOk, {}},
      {2, -3, eErrOk, {}},  // a negative count asks for nothing
      {0, INT32_MIN, eErrOk, {}},
      {6, 1, eErrIndex, {}},
      {-1, 1, eErrIndex, {}},
      {INT32_MIN, 1, eErrIndex, {}},
  };
  const AttributeValue v = Doubles({10, 20, 30, 40, 50});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", n " << c.n);
    // The old string makes the three outcomes distinct: kept after an error, gone after an empty
    // range, replaced by doubles otherwise.
    AttributeValue out = Texts({u"held before"});
    EXPECT_EQ(CodeOf([&] { v.GetRange(c.start, c.n, out); }), c.code);
    if (c.code != eErrOk) {
      EXPECT_EQ(TextsOf(out), (std::vector<std::u16string>{u"held before"}));
      continue;
    }
    EXPECT_GE(out.GetCount(), 0);
    if (c.want.empty()) {
      // An empty range resets the type and the array pointer too, not just the count.
      EXPECT_EQ(out.GetType(), 0u);
      EXPECT_EQ(out.GetData(), nullptr);
    } else {
      EXPECT_EQ(out.GetType(), DT_DOUBLE);
      EXPECT_EQ(ElementsOf<double>(out), c.want);
      // The result must be a copy with its own array, not a view into v.
      EXPECT_NE(out.GetData(), v.GetData());
    }
    // One array belongs to v; a second exists when out received elements. The string array that
    // out held before would make the count one higher.
    EXPECT_EQ(host_->LiveArrays(), c.want.empty() ? 1u : 2u);  // `out`'s strings went back
  }
}

TEST_F(ValueRange, GetRangeCopiesStringsAndHandlesEmptyArrays) {
  const AttributeValue texts = Texts({u"a", u"bb", u"ccc"});
  AttributeValue out;
  texts.GetRange(1, 2, out);
  EXPECT_EQ(TextsOf(out), (std::vector<std::u16string>{u"bb", u"ccc"}));
  // Element 0 of the copy comes from element 1 of the source; differing addresses show that the
  // characters were copied as well.
  EXPECT_NE(out.Elements<WString>()[0].data(), texts.Elements<WString>()[1].data());

  // An empty array of a type: start 0 is its count, the target is cleared.
  AttributeValue typed;
  typed.SetArray(DT_DOUBLE, nullptr, 0);
  // out still holds two strings from the call above, which is what makes the clearing visible.
  typed.GetRange(0, 5, out);
  EXPECT_EQ(out.GetType(), 0u);
  EXPECT_EQ(out.GetCount(), 0);
}

TEST_F(ValueRange, GetRangeFailures) {
  AttributeValue v = Doubles({1, 2});
  // A value can't be source and target of the same call.
  EXPECT_EQ(CodeOf([&] { v.GetRange(0, 1, v); }), eErrInvalidArgument);

  double blob[2];
  AttributeValue noElements;
  // The count of 2 keeps the range valid, so the call gets as far as needing an element size,
  // which DT_BLOB does not have.
  noElements.Borrow(DT_BLOB, 2, blob);
  AttributeValue out;
  EXPECT_EQ(CodeOf([&] { noElements.GetRange(0, 1, out); }), eErrNoElementSize);
  AttributeValue noArray;
  noArray.Borrow(DT_DOUBLE, 2, nullptr);
  EXPECT_EQ(CodeOf([&] { noArray.GetRange(0, 1, out); }), eErrNullData);

  test::RefusingHost& refusing = StoreRefusingHost();
  refusing.Allow(0);
  // Gives out a type that clearing would reset to 0, so the last check can tell an untouched
  // target from a cleared one.
  out.SetArray(DT_DOUBLE, nullptr, 0);
  EXPECT_EQ(CodeOf([&] { v.GetRange(0, 1, out); }), eErrNoMemory);
  EXPECT_EQ(out.GetType(), DT_DOUBLE);  // untouched
}

TEST_F(ValueRange, SetRangeCases) {
  struct Case {
    const char* what;
    int32_t start;
    std::vector<double> source;
    cErrCodeDa code;
    std::vector<double> want;
    bool inPlace;
  };
  // The write stays in place while start plus the source's count is at most 3. Start 1 with two
  // values ends at 3 and fits; start 2 with two ends at 4 and needs a new array.
  const Case cases[] = {
      {"overwrite the first", 0, {9}, eErrOk, {9, 2, 3}, true},
      {"overwrite the tail", 1, {8, 9}, eErrOk, {1, 8, 9}, true},
      {"overwrite and extend", 2, {8, 9}, eErrOk, {1, 2, 8, 9}, false},
      {"append at the count", 3, {7}, eErrOk, {1, 2, 3, 7}, false},
      {"replace and extend from 0", 0, {4, 5, 6, 7}, eErrOk, {4, 5, 6, 7}, false},
      {"nothing to write", 1, {}, eErrOk, {1, 2, 3}, true},
      {"nothing to write at the count", 3, {}, eErrOk, {1, 2, 3}, true},
      {"start beyond the count", 4, {7}, eErrIndex, {1, 2, 3}, true},
      {"negative start", -1, {7}, eErrIndex, {1, 2, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeValue v = Doubles({1, 2, 3});
    void* before = v.GetData();
    const AttributeValue source = Doubles(c.source);
    EXPECT_EQ(CodeOf([&] { v.SetRange(c.start, source); }), c.code);
    EXPECT_EQ(ElementsOf<double>(v), c.want);
    // The address of the array tells whether it was replaced; failed calls must keep it too.
    EXPECT_EQ(v.GetData() == before, c.inPlace);
    EXPECT_EQ(host_->LiveArrays(), c.source.empty() ? 1u : 2u);  // the old array went back
  }
}

TEST_F(ValueRange, SetRangeTypes) {
  const int32_t longs[] = {5, 6};
  AttributeValue longSource;
  longSource.SetArray(DT_LONG, longs, 2);

  AttributeValue doubles = Doubles({1, 2});
  EXPECT_EQ(CodeOf([&] { doubles.SetRange(0, longSource); }), eErrTypeMismatch);
  // Start 2 only appends and overwrites nothing, yet the types still have to match.
  EXPECT_EQ(CodeOf([&] { doubles.SetRange(2, longSource); }), eErrTypeMismatch);
  EXPECT_EQ(ElementsOf<double>(doubles), (std::vector<double>{1, 2}));

  // A value without elements takes the source's type, whatever its own.
  AttributeValue empty;
  empty.SetRange(0, longSource);
  EXPECT_EQ(empty.GetType(), DT_LONG);
  EXPECT_EQ(ElementsOf<int32_t>(empty), (std::vector<int32_t>{5, 6}));

  AttributeValue typed;
  typed.SetArray(DT_DOUBLE, nullptr, 0);
  typed.SetRange(0, longSource);
  EXPECT_EQ(typed.GetType(), DT_LONG);

  // The count decides, not the array: after the truncation the value still owns an array of
  // doubles and takes the source's type all the same.
  AttributeValue truncated = Doubles({1, 2, 3});
  truncated.Truncate(0);  // keeps its array, has no elements
  truncated.SetRange(0, longSource);
  EXPECT_EQ(truncated.GetType(), DT_LONG);
  EXPECT_EQ(ElementsOf<int32_t>(truncated), (std::vector<int32_t>{5, 6}));
}

TEST_F(ValueRange, SetRangeStrings) {
  AttributeValue v = Texts({u"a", u"b", u"c"});
  const AttributeValue source = Texts({u"second", u"third", u"fourth"});
  // Three strings from index 1 end at 4, so the array grows and "a" has to be carried over into
  // the new one.
  v.SetRange(1, source);
  EXPECT_EQ(TextsOf(v), (std::vector<std::u16string>{u"a", u"second", u"third", u"fourth"}));
  v.SetRange(0, Texts({u"first, overwritten in place"}));
  EXPECT_EQ(TextsOf(v)[0], u"first, overwritten in place");
  EXPECT_NE(v.Elements<WString>()[1].data(), source.Elements<WString>()[0].data());
}

TEST_F(ValueRange, SetRangeFailures) {
  AttributeValue v = Doubles({1, 2, 3});
  EXPECT_EQ(CodeOf([&] { v.SetRange(0, v); }), eErrInvalidArgument);

  char blob[8];
  AttributeValue noElements;
  noElements.Borrow(DT_BLOB, 2, blob);
  AttributeValue target;
  EXPECT_EQ(CodeOf([&] { target.SetRange(0, noElements); }), eErrNoElementSize);

  AttributeValue noArray;
  noArray.Borrow(DT_DOUBLE, 2, nullptr);
  EXPECT_EQ(CodeOf([&] { v.SetRange(1, noArray); }), eErrNullData);
  // The null array is reported on both paths: for v, which has elements of the same type, and for
  // target, which has none.
  EXPECT_EQ(CodeOf([&] { target.SetRange(0, noArray); }), eErrNullData);
  EXPECT_EQ(target.GetCount(), 0);

  const AttributeValue two = Doubles({7, 8});
  test::RefusingHost& refusing = StoreRefusingHost();
  refusing.Allow(0);
  // 2 + 2 = 4 exceeds the count of 3 and needs an array that the host refuses; the old elements
  // must survive that.
  EXPECT_EQ(CodeOf([&] { v.SetRange(2, two); }), eErrNoMemory);  // cannot grow
  EXPECT_EQ(ElementsOf<double>(v), (std::vector<double>{1, 2, 3}));
  v.SetRange(1, two);  // in place needs no array
  EXPECT_EQ(ElementsOf<double>(v), (std::vector<double>{1, 7, 8}));
}

TEST_F(ValueRange, SetRangeEndPastTheLargestCount) {
  // The end is computed in 64 bits: start + count would wrap in 32 and send
  // the write into the existing array.
  alignas(8) char huge[8] = {};
  AttributeValue source;
  source.Borrow(DT_BYTE, INT32_MAX, huge);  // never read
  struct Case {
    int32_t count;  // of the target, bytes
    int32_t start;
  };
  // With start 5 the end is 5 + 2147483647 = 2147483652, above the largest 32-bit count.
  const Case cases[] = {{5, 5}, {5, 1}, {1, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(static_cast<size_t>(c.count), 0x11);
    AttributeValue v;
    v.SetArray(DT_BYTE, bytes.data(), c.count);
    EXPECT_EQ(CodeOf([&] { v.SetRange(c.start, source); }), eErrNoMemory) << c.start;
    EXPECT_EQ(ElementsOf<uint8_t>(v), bytes);
  }

  // An end of exactly 0x7fffffff is a count like any other: asked of the host.
  test::RefusingHost& refusing = StoreRefusingHost();
  refusing.Allow(0);
  AttributeValue one;
  one.Borrow(DT_BYTE, 1, huge);
  source.Borrow(DT_BYTE, INT32_MAX - 1, huge);
  EXPECT_EQ(CodeOf([&] { one.SetRange(1, source); }), eErrNoMemory);
  // 1 + 2147483646 is exactly 2147483647. The refusal count proves that this request reached the
  // host.
  EXPECT_EQ(refusing.Refused(), 1);
}

TEST_F(ValueRange, SetRangeIntoABorrowedArray) {
  double theirs[3] = {1, 2, 3};
  AttributeValue v;
  v.Borrow(DT_DOUBLE, 3, theirs);
  v.SetRange(1, Doubles({9}));  // written in place, into their array
  EXPECT_EQ(theirs[1], 9);
  // The end of 4 is past the borrowed three elements, so the value has to leave their array and
  // own a new one.
  v.SetRange(3, Doubles({4}));  // grown: now an owned copy
  EXPECT_FALSE(v.IsBorrowed());
  EXPECT_EQ(ElementsOf<double>(v), (std::vector<double>{1, 9, 3, 4}));
  EXPECT_EQ(host_->LiveArrays(), 1u);
}

}  // namespace
}  // namespace DataCache
