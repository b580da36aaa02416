/*
 * Looks up case mappings and type bits in two-stage tables, where the high byte of a unit selects
 * a block and the low byte an entry in it. The three case functions share one pool of delta blocks
 * and differ in the index they pass to Map. ASCII is handled by arithmetic before any case table
 * is read.
 */
#include "hx/dsc/osdep/winapi/CaseTable.h"

#include "hx/dsc/osdep/winapi/CaseTableData.h"
#include "hx/dsc/osdep/winapi/Error.h"

namespace hx::dsc::osdep::winapi {

namespace {

// Adding modulo 0x10000 lets an unsigned entry move a unit down: U+00E9 with delta 0xFFE0 gives
// 0x100C9, cut to U+00C9.
char16_t Map(const uint8_t* index, char16_t unit) {
  const uint16_t delta = case_table::kDeltaBlocks[index[unit >> 8]][unit & 0xFF];
  return static_cast<char16_t>(static_cast<uint16_t>(unit + delta));
}

}  // namespace

char16_t CharUpperW(char16_t unit) {
  if (unit < 0x80) return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
  return Map(case_table::kUpperIndex, unit);
}

char16_t CharLowerW(char16_t unit) {
  if (unit < 0x80) return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
  return Map(case_table::kLowerIndex, unit);
}

char16_t FoldCase(char16_t unit) {
  if (unit < 0x80) return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
  return Map(case_table::kFoldIndex, unit);
}

uint16_t CharType1(char16_t unit) {
  return case_table::kTypeBlocks[case_table::kTypeIndex[unit >> 8]][unit & 0xFF];
}

bool GetStringTypeW(uint32_t infoType, const char16_t* src, int len, uint16_t* types) {
  if (infoType != CT_CTYPE1 || src == nullptr || types == nullptr || len == 0 || len < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The loop tests the unit after storing its type, so the terminating zero gets an entry too: "a"
  // fills types[0] and types[1], and types needs room for both.
  if (len == -1) {
    int i = 0;
    do {
      types[i] = CharType1(src[i]);
    } while (src[i++] != 0);
  } else {
    for (int i = 0; i < len; ++i) types[i] = CharType1(src[i]);
  }
  return true;
}

}  // namespace hx::dsc::osdep::winapi
