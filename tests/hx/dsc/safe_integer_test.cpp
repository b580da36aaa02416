/*
 * Checks integer helpers that throw OutOfRange where plain arithmetic would wrap or a plain cast
 * would lose bits: checked add, multiply and double, narrowing casts, and the rule for the next
 * capacity. The operators change their object in place, so the arithmetic tests read the value
 * again after a throw to see that a failed step left it alone. The tables set values that just fit
 * beside values that just do not. The tests share no state and can run in any order.
 */
#include "hx/dsc/SafeInteger.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "hx/dsc/Exception.h"
#include "hx/dsc/NumericCast.h"

namespace hx::dsc {
namespace {

using exception::OutOfRange;

TEST(SafeInteger32, AdditionThrowsOnOverflowAndKeepsTheValue) {
  SafeUInt32 value = 0xFFFFFFFEu;
  value += 1u;
  EXPECT_EQ(value.Get(), 0xFFFFFFFFu);
  EXPECT_THROW(value += 1u, OutOfRange);
  EXPECT_EQ(value.Get(), 0xFFFFFFFFu);
  SafeUInt32 zero = 0u;
  zero += 0xFFFFFFFFu;
  EXPECT_EQ(zero.Get(), 0xFFFFFFFFu);
}

TEST(SafeInteger32, MultiplicationThrowsOnOverflowAndKeepsTheValue) {
  // 0x10000 * 0x10000 is 2^32, one past the top, while 0xFFFF * 0x10001 is exactly 2^32 - 1 and
  // fits. The zero row covers an operand that a check by division could not divide by. In rows
  // that throw, product is not read.
  struct Row {
    uint32_t left, right;
    bool throws;
    uint32_t product;
  } rows[] = {
      {0x10000, 0x10000, true, 0}, {0xFFFF, 0x10001, false, 0xFFFFFFFFu},
      {0, 0xFFFFFFFFu, false, 0},  {0xFFFFFFFFu, 1, false, 0xFFFFFFFFu},
      {0x80000000u, 2, true, 0},   {3, 5, false, 15},
  };
  for (const Row& row : rows) {
    SafeUInt32 value = row.left;
    if (row.throws) {
      EXPECT_THROW(value *= row.right, OutOfRange) << row.left << "*" << row.right;
      EXPECT_EQ(value.Get(), row.left);
    } else {
      value *= row.right;
      EXPECT_EQ(value.Get(), row.product);
    }
  }
}

TEST(SafeInteger32, Doubling) {
  SafeUInt32 value = 0x7FFFFFFFu;
  value.Double();
  EXPECT_EQ(value.Get(), 0xFFFFFFFEu);
  // The smallest value whose double no longer fits.
  SafeUInt32 top = 0x80000000u;
  EXPECT_THROW(top.Double(), OutOfRange);
  EXPECT_EQ(top.Get(), 0x80000000u);
}

TEST(SafeInteger64, MultiplicationThrowsOnOverflow) {
  // Large operands alone are no overflow: 0xFFFFFFFF squared is 0xFFFFFFFE00000001 and fits, while
  // 2^32 squared is 2^64 and does not. The row with 2^63 and 2 appears in both orders because a
  // check may treat its operands differently.
  struct Row {
    uint64_t left, right;
    bool throws;
    uint64_t product;
  } rows[] = {
      {0, 0xFFFFFFFFFFFFFFFFull, false, 0},
      {0xFFFFFFFFFFFFFFFFull, 0, false, 0},
      {0x100000000ull, 0x100000000ull, true, 0},
      {0xFFFFFFFFull, 0xFFFFFFFFull, false, 0xFFFFFFFE00000001ull},
      {0x100000000ull, 0xFFFFFFFFull, false, 0xFFFFFFFF00000000ull},
      {0x8000000000000000ull, 2, true, 0},
      {2, 0x8000000000000000ull, true, 0},
      {0x7FFFFFFFFFFFFFFFull, 2, false, 0xFFFFFFFFFFFFFFFEull},
  };
  for (const Row& row : rows) {
    SafeUInt64 value = row.left;
    if (row.throws) {
      EXPECT_THROW(value *= row.right, OutOfRange) << row.left << "*" << row.right;
      EXPECT_EQ(value.Get(), row.left);
    } else {
      value *= row.right;
      EXPECT_EQ(value.Get(), row.product);
    }
  }
}

TEST(SafeInteger64, AdditionThrowsOnOverflow) {
  SafeUInt64 value = 0xFFFFFFFFFFFFFFFEull;
  value += 1u;
  EXPECT_THROW(value += 1u, OutOfRange);
  EXPECT_EQ(value.Get(), 0xFFFFFFFFFFFFFFFFull);
}

TEST(SafeInteger, ChecksRecordTheirOwnSite) {
  SafeUInt32 value = 0xFFFFFFFFu;
  try {
    value += 1u;
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const OutOfRange& e) {
    // The recorded place is the check in the header, not the caller. Only the file name is
    // searched for, since the path before it depends on the build.
    EXPECT_NE(std::string(e.GetFile()).find("SafeInteger.h"), std::string::npos);
    EXPECT_GT(e.GetLine(), 0u);
  }
}

TEST(NumericCast, NarrowsOrThrows) {
  EXPECT_THROW(NumericCast<uint32_t>(uint64_t{0x100000000ull}), OutOfRange);
  EXPECT_EQ(NumericCast<uint32_t>(uint64_t{0xFFFFFFFFull}), 0xFFFFFFFFu);
  // A plain cast would turn -1 into 0xFFFFFFFF without notice.
  EXPECT_THROW(NumericCast<uint32_t>(int64_t{-1}), OutOfRange);
  EXPECT_THROW(NumericCast<uint32_t>(int64_t{0x100000000ll}), OutOfRange);
  EXPECT_EQ(NumericCast<uint32_t>(int64_t{0xFFFFFFFFll}), 0xFFFFFFFFu);
  // Both ends of int32_t are accepted; the two lines after the maximum step one past each end.
  EXPECT_EQ(NumericCast<int32_t>(int64_t{-2147483648ll}), INT32_MIN);
  EXPECT_EQ(NumericCast<int32_t>(int64_t{2147483647ll}), INT32_MAX);
  EXPECT_THROW(NumericCast<int32_t>(int64_t{2147483648ll}), OutOfRange);
  EXPECT_THROW(NumericCast<int32_t>(int64_t{-2147483649ll}), OutOfRange);
  // A pointer difference (ptrdiff_t) and size_t go the same ways.
  EXPECT_EQ(NumericCast<uint32_t>(std::ptrdiff_t{7}), 7u);
  EXPECT_THROW(NumericCast<uint32_t>(std::ptrdiff_t{-7}), OutOfRange);
  // Needs a size_t of 64 bits, as the shift by 40 would otherwise be undefined.
  EXPECT_THROW(NumericCast<uint32_t>(size_t{1} << 40), OutOfRange);
  EXPECT_THROW(NumericCast<uint8_t>(300), OutOfRange);
  // Widening keeps the value: the result is 4294967295 and not -1.
  EXPECT_EQ(NumericCast<int64_t>(uint32_t{0xFFFFFFFFu}), 0xFFFFFFFFll);
}

// The next capacity is 2n + 1 while that fits, so 0x7FFFFFFF still reaches the top. From
// 0x80000000 on it would overflow, and the result is n + 1 instead. The top value has no successor
// and throws.
TEST(NextCapacity, DoublesPlusOneUpToTheTop) {
  struct Row {
    uint32_t from, to;
  } rows[] = {
      {0, 1},
      {1, 3},
      {2, 5},
      {0x7FFFFFFFu, 0xFFFFFFFFu},
      {0x80000000u, 0x80000001u},
      {0xFFFFFFFEu, 0xFFFFFFFFu},
  };
  for (const Row& row : rows) EXPECT_EQ(NextCapacity(row.from), row.to) << row.from;
  EXPECT_THROW(NextCapacity(0xFFFFFFFFu), OutOfRange);
}

}  // namespace
}  // namespace hx::dsc
