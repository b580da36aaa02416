/*
 * Answers questions about data type codes and names from constant tables and switches, holding no
 * state and giving a default result for whatever is not listed. A sequence name takes two steps:
 * the code is first folded onto the type the model keeps, then named. Name and code lookups are
 * not inverses, since aliases share a code and some codes have no name.
 */
#include "plugin/DataTypes.h"

#include <array>
#include <utility>

namespace DataCache {

namespace {

// Indexed by type code; codes above DT_SBYTE have no elements.
constexpr std::array<uint32_t, DT_SBYTE + 1> kElementSizes = {
    0,   // DT_UNKNOWN
    1,   // DT_BYTE
    2,   // DT_SHORT
    4,   // DT_LONG
    8,   // DT_LONGLONG
    4,   // DT_FLOAT
    8,   // DT_DOUBLE
    16,  // DT_DATE: TimeStamp128
    24,  // DT_STRING: WString
    8,   // DT_ID: interface pointer
    0,   // DT_BLOB
    8,   // DT_ULONGLONG
    4,   // DT_ULONG
    2,   // DT_USHORT
    1,   // DT_SBYTE
};

// Searched in order, first match wins: the aliases map onto the types the
// model stores them in.
constexpr std::pair<std::u16string_view, uint32_t> kNames[] = {
    {u"DT_UNKNOWN", DT_UNKNOWN}, {u"DT_BYTE", DT_BYTE},
    {u"DT_SHORT", DT_SHORT},     {u"DT_BOOLEAN", DT_SHORT},
    {u"DT_LONG", DT_LONG},       {u"DT_LONGLONG", DT_LONGLONG},
    {u"DT_FLOAT", DT_FLOAT},     {u"DT_DOUBLE", DT_DOUBLE},
    {u"DT_COMPLEX", DT_FLOAT},   {u"DT_DCOMPLEX", DT_DOUBLE},
    {u"DT_DATE", DT_DATE},       {u"DT_STRING", DT_STRING},
    {u"DT_ID", DT_ID},           {u"DT_BLOB", DT_BLOB},
    {u"DT_BYTESTR", DT_BYTE},    {u"DT_EXTERNALREFERENCE", DT_STRING},
    {u"DT_ENUM", DT_STRING},
};

}  // namespace

uint32_t ElementSize(uint32_t type) {
  // The table ends at DT_SBYTE, so the bound check makes any higher code give 0 instead of reading
  // past the end.
  return type < kElementSizes.size() ? kElementSizes[type] : 0;
}

uint32_t DataTypeFromName(std::u16string_view name) {
  // An alias does not survive a round trip: "DT_ENUM" gives DT_STRING, which DataTypeName spells
  // "DT_STRING".
  for (const auto& [text, code] : kNames) {
    if (text == name) return code;
  }
  return DT_UNKNOWN;
}

const char16_t* DataTypeName(uint32_t type) {
  switch (type) {
    case DT_BYTE:
      return u"DT_BYTE";
    case DT_SHORT:
      return u"DT_SHORT";
    case DT_LONG:
      return u"DT_LONG";
    case DT_LONGLONG:
      return u"DT_LONGLONG";
    case DT_FLOAT:
      return u"DT_FLOAT";
    case DT_DOUBLE:
      return u"DT_DOUBLE";
    case DT_DATE:
      return u"DT_DATE";
    case DT_STRING:
      return u"DT_STRING";
    case DT_BLOB:
      return u"DT_BLOB";
    // DT_ID, DT_SBYTE and the unsigned codes land here too, although all of them have elements.
    default:
      return u"DT_UNKNOWN";
  }
}

uint32_t SequenceTypeOf(uint32_t type) {
  switch (type) {
    case DT_LONGLONG:
    case DT_ULONGLONG:
    case DT_ULONG:
    case DT_USHORT:
      // A double represents integers exactly only up to 2^53, so larger 64-bit values may not keep
      // every digit in this type.
      return DT_DOUBLE;
    case DT_SBYTE:
      return DT_SHORT;
    default:
      return type;
  }
}

const char16_t* SequenceTypeName(uint32_t type) {
  // Folding first means DT_USHORT is named "double_sequence" and DT_SBYTE "short_sequence",
  // without cases of their own here.
  switch (SequenceTypeOf(type)) {
    case DT_BYTE:
      return u"byte_sequence";
    case DT_SHORT:
      return u"short_sequence";
    case DT_LONG:
      return u"long_sequence";
    case DT_FLOAT:
      return u"float_sequence";
    case DT_DOUBLE:
      return u"double_sequence";
    case DT_DATE:
      return u"time_sequence";
    case DT_STRING:
      return u"string_sequence";
    // DT_ID and DT_BLOB end here; callers get an empty text, not a null pointer.
    default:
      return u"";
  }
}

}  // namespace DataCache
