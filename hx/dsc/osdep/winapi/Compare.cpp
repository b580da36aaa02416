/*
 * Orders two texts unit by unit, for UTF-16 and for 1252 bytes. Both entry points check their
 * arguments, turn a length of -1 into a real count and hand the ranges to one shared loop, which
 * sees each unit only through a mapping function. That mapping is where the two forms and the
 * ignore-case flag differ. No state is kept except the last error on failure.
 */
#include "hx/dsc/osdep/winapi/Compare.h"

#include <cstring>

#include "hx/dsc/osdep/winapi/CaseTable.h"
#include "hx/dsc/osdep/winapi/CodePage.h"
#include "hx/dsc/osdep/winapi/Error.h"

namespace hx::dsc::osdep::winapi {

namespace {

template <class Unit>
size_t UnitLength(const Unit* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Checks the arguments shared by both forms; false with the last error set.
template <class Unit>
bool CheckArguments(uint32_t flags, const Unit* a, int aLen, const Unit* b, int bLen) {
  if ((flags & ~NORM_IGNORECASE) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  // A null text passes only with length 0 and then counts as empty. Length -1 with null is refused
  // here, before the terminator search would read it.
  if (aLen < -1 || bLen < -1 || (a == nullptr && aLen != 0) || (b == nullptr && bLen != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Compares two unit ranges, each unit first mapped through `unitOf`.
template <class Unit, class UnitOf>
int CompareRanges(const Unit* a, size_t aLen, const Unit* b, size_t bLen, UnitOf unitOf) {
  const size_t common = aLen < bLen ? aLen : bLen;
  for (size_t i = 0; i < common; ++i) {
    const char16_t x = unitOf(a[i]);
    const char16_t y = unitOf(b[i]);
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (aLen == bLen) return CSTR_EQUAL;
  // With an equal common part the length decides: "ab" against "abc" gives 1.
  return aLen < bLen ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

// A 1252 byte as a unit for comparison: unassigned bytes keep their value.
char16_t ByteUnit(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  const char16_t unit = Windows1252ToUnit(value);
  // Byte 0x81 has no 1252 character, so it compares as 0x0081.
  return unit == 0xFFFF ? static_cast<char16_t>(value) : unit;
}

}  // namespace

int CompareStringW(uint32_t /*locale*/, uint32_t flags, const char16_t* a, int aLen,
                   const char16_t* b, int bLen) {
  if (!CheckArguments(flags, a, aLen, b, bLen)) return 0;
  const size_t na = aLen == -1 ? UnitLength(a) : static_cast<size_t>(aLen);
  const size_t nb = bLen == -1 ? UnitLength(b) : static_cast<size_t>(bLen);
  if (flags & NORM_IGNORECASE) return CompareRanges(a, na, b, nb, FoldCase);
  return CompareRanges(a, na, b, nb, [](char16_t unit) { return unit; });
}

int CompareStringA(uint32_t /*locale*/, uint32_t flags, const char* a, int aLen, const char* b,
                   int bLen) {
  if (!CheckArguments(flags, a, aLen, b, bLen)) return 0;
  const size_t na = aLen == -1 ? std::strlen(a) : static_cast<size_t>(aLen);
  const size_t nb = bLen == -1 ? std::strlen(b) : static_cast<size_t>(bLen);
  if (flags & NORM_IGNORECASE) {
    // Folding comes after the mapping because FoldCase works on UTF-16 units, not on 1252 bytes.
    return CompareRanges(a, na, b, nb, [](char byte) { return FoldCase(ByteUnit(byte)); });
  }
  return CompareRanges(a, na, b, nb, ByteUnit);
}

}  // namespace hx::dsc::osdep::winapi
