/*
 * Pins the tables that describe the data types: element size, name to code, code to name, and the
 * sequence type with its entity name. The two name lookups are not exact inverses, since several
 * names share a code and some codes have no name of their own. An unknown type gives size 0 and an
 * unknown name gives code 0, but the sequence lookup hands an unknown code back unchanged.
 */
#include "plugin/DataTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace DataCache {
namespace {

// Makes the checks compare the characters and not the addresses of two pointers. The text must be
// zero-terminated and not null.
std::u16string_view View(const char16_t* text) {
  return text;
}

TEST(DataTypes, ElementSizes) {
  struct Case {
    uint32_t type;
    uint32_t size;
  };
  // A size of 0 stands for no fixed size as well as for an unknown type, as DT_BLOB shows. The
  // code 0x80000001 must not be taken for DT_BYTE, so the high bit is not masked away.
  const Case cases[] = {
      {DT_UNKNOWN, 0}, {DT_BYTE, 1},      {DT_SHORT, 2},    {DT_LONG, 4},    {DT_LONGLONG, 8},
      {DT_FLOAT, 4},   {DT_DOUBLE, 8},    {DT_DATE, 16},    {DT_STRING, 24}, {DT_ID, 8},
      {DT_BLOB, 0},    {DT_ULONGLONG, 8}, {DT_ULONG, 4},    {DT_USHORT, 2},  {DT_SBYTE, 1},
      {15, 0},         {0xFFFFFFFFu, 0},  {0x80000001u, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ElementSize(c.type), c.size) << "type " << c.type;
}

TEST(DataTypes, FromNameIsExactAndFirstMatchWins) {
  struct Case {
    std::u16string_view name;
    uint32_t code;
  };
  // The codes are written as numbers, so renumbering a constant fails here. DT_BOOLEAN shares 2
  // with DT_SHORT, and DT_COMPLEX shares 5 with DT_FLOAT. The last row holds nine units with a
  // zero inside: a comparison that stopped at the zero would find DT_LONG and give 3.
  const Case cases[] = {
      {u"DT_UNKNOWN", 0},
      {u"DT_BYTE", 1},
      {u"DT_SHORT", 2},
      {u"DT_BOOLEAN", 2},
      {u"DT_LONG", 3},
      {u"DT_LONGLONG", 4},
      {u"DT_FLOAT", 5},
      {u"DT_DOUBLE", 6},
      {u"DT_COMPLEX", 5},
      {u"DT_DCOMPLEX", 6},
      {u"DT_DATE", 7},
      {u"DT_STRING", 8},
      {u"DT_ID", 9},
      {u"DT_BLOB", 10},
      {u"DT_BYTESTR", 1},
      {u"DT_EXTERNALREFERENCE", 8},
      {u"DT_ENUM", 8},
      // Not names of the model: case, spacing, prefixes and the unsigned
      // types, which the model does not spell.
      {u"dt_byte", 0},
      {u"DT_Byte", 0},
      {u"DT_BYTE ", 0},
      {u" DT_BYTE", 0},
      {u"DT_BYT", 0},
      {u"DT_ULONG", 0},
      {u"DT_SBYTE", 0},
      {u"", 0},
      {std::u16string_view(u"DT_LONG\0X", 9), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataTypeFromName(c.name), c.code)
        << std::string(c.name.begin(), c.name.end());  // ASCII names
  }
}

TEST(DataTypes, NamesOfCodes) {
  struct Case {
    uint32_t code;
    std::u16string_view name;
  };
  // A shared code gives back one fixed name: 2 is DT_SHORT, not DT_BOOLEAN. Code 9 reads
  // DT_UNKNOWN although the name DT_ID leads to 9.
  const Case cases[] = {
      {0, u"DT_UNKNOWN"},    {1, u"DT_BYTE"},     {2, u"DT_SHORT"},    {3, u"DT_LONG"},
      {4, u"DT_LONGLONG"},   {5, u"DT_FLOAT"},    {6, u"DT_DOUBLE"},   {7, u"DT_DATE"},
      {8, u"DT_STRING"},     {9, u"DT_UNKNOWN"},  {10, u"DT_BLOB"},    {11, u"DT_UNKNOWN"},
      {12, u"DT_UNKNOWN"},   {13, u"DT_UNKNOWN"}, {14, u"DT_UNKNOWN"}, {15, u"DT_UNKNOWN"},
      {1000, u"DT_UNKNOWN"},
  };
  for (const Case& c : cases) EXPECT_EQ(View(DataTypeName(c.code)), c.name) << "code " << c.code;
}

TEST(DataTypes, NamedCodesRoundTrip) {
  // 9 is left out, because its name comes back as DT_UNKNOWN and that leads to 0.
  for (uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u}) {
    EXPECT_EQ(DataTypeFromName(DataTypeName(code)), code);
  }
}

TEST(DataTypes, SequenceTypes) {
  struct Case {
    uint32_t type;
    uint32_t sequenceType;
    std::u16string_view entity;
  };
  // The mapping is not one to one: DT_LONGLONG and the unsigned types DT_ULONGLONG, DT_ULONG and
  // DT_USHORT all become 6, double. DT_ID and DT_BLOB keep their code but have no entity, so a
  // code other than 0 does not promise a name.
  const Case cases[] = {
      {DT_UNKNOWN, 0, u""},
      {DT_BYTE, 1, u"byte_sequence"},
      {DT_SHORT, 2, u"short_sequence"},
      {DT_LONG, 3, u"long_sequence"},
      {DT_LONGLONG, 6, u"double_sequence"},
      {DT_FLOAT, 5, u"float_sequence"},
      {DT_DOUBLE, 6, u"double_sequence"},
      {DT_DATE, 7, u"time_sequence"},
      {DT_STRING, 8, u"string_sequence"},
      {DT_ID, 9, u""},
      {DT_BLOB, 10, u""},
      {DT_ULONGLONG, 6, u"double_sequence"},
      {DT_ULONG, 6, u"double_sequence"},
      {DT_USHORT, 6, u"double_sequence"},
      {DT_SBYTE, 2, u"short_sequence"},
      {15, 15, u""},
      {0xFFFFFFFFu, 0xFFFFFFFFu, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SequenceTypeOf(c.type), c.sequenceType) << "type " << c.type;
    // The name is looked up by the element type itself, not by the sequence type found in the line
    // before.
    EXPECT_EQ(View(SequenceTypeName(c.type)), c.entity) << "type " << c.type;
  }
}

}  // namespace
}  // namespace DataCache
