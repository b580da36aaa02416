/*
 * Checks the reads that convert one element of an AttributeValue to double, int32_t or uint32_t,
 * and the codes they throw. The two tables borrow small byte buffers, so a chosen bit pattern can
 * be read as a given type without an allocation. One table lists the results of AsDouble, AsLong
 * and AsULong, the other the code expected when index, array or type rules out a read. A last test
 * reads from an owned array at several indexes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "DataCache/Errors.h"
#include "plugin/AttributeValue.h"
#include "plugin/support/ValueTestHost.h"

namespace DataCache {
namespace {

template <class F>
cErrCodeDa CodeOf(F&& f) {
  // Turns a thrown code into a return value, with eErrOk for a normal return, so that success and
  // failure fit in one table column. Exceptions of other types pass through.
  try {
    f();
    return eErrOk;
  } catch (cErrCodeDa code) {
    return code;
  }
}

// One element of `type` holding the bytes of `raw`, borrowed.
struct Element {
  template <class T>
  Element(uint32_t type, T raw) {
    // Eight bytes hold the widest type used in the table; a larger one would overrun the buffer,
    // so it is refused when compiling.
    static_assert(sizeof(T) <= sizeof bytes);
    std::memcpy(bytes, &raw, sizeof raw);
    value.Borrow(type, 1, bytes);
  }
  // Declared before the value that borrows it, so the buffer is destroyed after it. The alignment
  // suits 8-byte integers and doubles.
  alignas(8) unsigned char bytes[8] = {};
  AttributeValue value;
};

class ValueConvert : public test::ValueTest {};

TEST_F(ValueConvert, ConvertingReads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Element element;
    double asDouble;
    int32_t asLong;
    uint32_t asULong;
  };
  // Integers keep their low 32 bits in AsLong and AsULong, so 2^32 + 5 gives 5. Floating-point
  // values are truncated toward zero; AsLong gives INT32_MIN for NaN and whatever does not fit, as
  // with 3e9. AsULong goes through a signed 64-bit integer and keeps the low half: 2^32 + 3 gives
  // 3, and -1.5 becomes -1 and then 0xFFFFFFFF.
  const Case cases[] = {
      {"byte 0xFF", {DT_BYTE, uint8_t{0xFF}}, 255, 255, 255},
      {"sbyte 0xFF", {DT_SBYTE, uint8_t{0xFF}}, -1, -1, 0xFFFFFFFFu},
      {"sbyte 5", {DT_SBYTE, int8_t{5}}, 5, 5, 5},
      {"short -2", {DT_SHORT, int16_t{-2}}, -2, -2, 0xFFFFFFFEu},
      {"ushort 0xFFFF", {DT_USHORT, uint16_t{0xFFFF}}, 65535, 65535, 65535},
      {"long -1", {DT_LONG, int32_t{-1}}, -1, -1, 0xFFFFFFFFu},
      {"long max", {DT_LONG, INT32_MAX}, 2147483647.0, INT32_MAX, 0x7FFFFFFFu},
      {"ulong 0xFFFFFFFF", {DT_ULONG, uint32_t{0xFFFFFFFF}}, 4294967295.0, -1, 0xFFFFFFFFu},
      {"longlong 2^32 + 5", {DT_LONGLONG, int64_t{0x100000005}}, 4294967301.0, 5, 5},
      {"longlong -1", {DT_LONGLONG, int64_t{-1}}, -1, -1, 0xFFFFFFFFu},
      // Converted exactly like DT_LONGLONG: the bits are read as signed.
      {"ulonglong all ones", {DT_ULONGLONG, UINT64_MAX}, -1, -1, 0xFFFFFFFFu},
      {"ulonglong 2^40 + 7", {DT_ULONGLONG, uint64_t{0x10000000007}}, 1099511627783.0, 7, 7},
      {"float 3e9", {DT_FLOAT, 3e9f}, 3e9, INT32_MIN, 3000000000u},
      {"float -2.75", {DT_FLOAT, -2.75f}, -2.75, -2, 0xFFFFFFFEu},
      {"float nan", {DT_FLOAT, std::numeric_limits<float>::quiet_NaN()}, nan, INT32_MIN, 0},
      {"double 2.9", {DT_DOUBLE, 2.9}, 2.9, 2, 2},
      {"double -0.9", {DT_DOUBLE, -0.9}, -0.9, 0, 0},
      {"double -1.5", {DT_DOUBLE, -1.5}, -1.5, -1, 0xFFFFFFFFu},
      {"double just below 2^31", {DT_DOUBLE, 2147483647.9}, 2147483647.9, INT32_MAX, 0x7FFFFFFFu},
      {"double 2^31", {DT_DOUBLE, 2147483648.0}, 2147483648.0, INT32_MIN, 0x80000000u},
      {"double -2^31 - 0.9", {DT_DOUBLE, -2147483648.9}, -2147483648.9, INT32_MIN, 0x80000000u},
      {"double 2^32 + 3", {DT_DOUBLE, 4294967299.0}, 4294967299.0, INT32_MIN, 3},
      {"double below 2^63", {DT_DOUBLE, 0x1p63 - 1024}, 0x1p63 - 1024, INT32_MIN, 0xFFFFFC00u},
      {"double -2^62", {DT_DOUBLE, -0x1p62}, -0x1p62, INT32_MIN, 0},
      // Beyond 64-bit integers: nothing sensible to truncate to.
      {"double 2^63", {DT_DOUBLE, 0x1p63}, 0x1p63, INT32_MIN, 0},
      {"double -2^63", {DT_DOUBLE, -0x1p63}, -0x1p63, INT32_MIN, 0},
      {"double 1e300", {DT_DOUBLE, 1e300}, 1e300, INT32_MIN, 0},
      {"double inf", {DT_DOUBLE, inf}, inf, INT32_MIN, 0},
      {"double -inf", {DT_DOUBLE, -inf}, -inf, INT32_MIN, 0},
      {"double nan", {DT_DOUBLE, nan}, nan, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AttributeValue& v = c.element.value;
    // NaN compares unequal even to itself, so this case needs a test of its own.
    if (std::isnan(c.asDouble)) {
      EXPECT_TRUE(std::isnan(v.AsDouble()));
    } else {
      EXPECT_EQ(v.AsDouble(), c.asDouble);
    }
    EXPECT_EQ(v.AsLong(), c.asLong);
    EXPECT_EQ(v.AsULong(), c.asULong);
  }
}

TEST_F(ValueConvert, IndexArrayAndTypeChecksInThatOrder) {
  alignas(16) unsigned char bytes[64] = {};
  struct Case {
    const char* what;
    uint32_t type;
    int32_t count;
    bool array;
    int32_t index;
    cErrCodeDa code;
  };
  // Entries with two faults show which check comes first: index 2 of 2 without an array gives
  // eErrIndex, and a date without an array gives eErrBadRequest, not eErrTypeMismatch.
  const Case cases[] = {
      {"index at the count", DT_DOUBLE, 2, true, 2, eErrIndex},
      {"negative index", DT_DOUBLE, 2, true, -1, eErrIndex},
      {"no elements", DT_LONG, 0, true, 0, eErrIndex},
      {"no array", DT_LONG, 2, false, 1, eErrBadRequest},
      {"no array, index first", DT_LONG, 2, false, 2, eErrIndex},
      {"no array before the type", DT_DATE, 1, false, 0, eErrBadRequest},
      {"date", DT_DATE, 1, true, 0, eErrTypeMismatch},
      {"string", DT_STRING, 1, true, 0, eErrTypeMismatch},
      {"reference", DT_ID, 1, true, 0, eErrTypeMismatch},
      {"blob", DT_BLOB, 1, true, 0, eErrTypeMismatch},
      {"unknown", DT_UNKNOWN, 1, true, 0, eErrTypeMismatch},
      {"beyond the codes", 15, 1, true, 0, eErrTypeMismatch},
      {"second element", DT_SHORT, 3, true, 2, eErrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeValue v;
    v.Borrow(c.type, c.count, c.array ? bytes : nullptr);
    EXPECT_EQ(CodeOf([&] { v.AsDouble(c.index); }), c.code);
    EXPECT_EQ(CodeOf([&] { v.AsLong(c.index); }), c.code);
    EXPECT_EQ(CodeOf([&] { v.AsULong(c.index); }), c.code);
  }
  AttributeValue reserved;
  ASSERT_NE(reserved.Reserve(DT_DOUBLE, 3), nullptr);
  // Three elements are reserved, yet the count reads 0 until they are committed, so even index 0
  // is out of range.
  EXPECT_EQ(CodeOf([&] { reserved.AsDouble(); }), eErrIndex);  // reads as no elements
}

TEST_F(ValueConvert, ReadsTheIndexedElement) {
  const int16_t shorts[] = {-1, 7, -300};
  AttributeValue v;
  v.SetArray(DT_SHORT, shorts, 3);
  // The index counts elements, not bytes: index 2 must reach the third short, -300.
  EXPECT_EQ(v.AsDouble(2), -300);
  EXPECT_EQ(v.AsLong(1), 7);
  EXPECT_EQ(v.AsULong(0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace DataCache
