// The generated tables behind CaseTable.h (CaseTableData.cpp, written by
// gen_case_table.py). Each table has two stages: a block number per high
// byte of the unit, then 256 entries per block.
#pragma once

#include <cstdint>

namespace hx::dsc::osdep::winapi::case_table {

// Case mappings: the mapped unit is the unit plus the entry, modulo 0x10000.
extern const uint8_t kUpperIndex[256];
extern const uint8_t kLowerIndex[256];
extern const uint8_t kFoldIndex[256];
extern const uint16_t kDeltaBlocks[][256];

// Character types: CT_CTYPE1 bits.
extern const uint8_t kTypeIndex[256];
extern const uint16_t kTypeBlocks[][256];

}  // namespace hx::dsc::osdep::winapi::case_table
