// The data type vocabulary of the host model: element sizes of the type codes
// and the names under which the model spells types and value sequences.
#pragma once

#include <cstdint>
#include <string_view>

#include "DataCache/Values.h"

namespace DataCache {

// Bytes of one element of a data type; 0 for types without elements
// (DT_UNKNOWN, DT_BLOB) and for unknown codes.
uint32_t ElementSize(uint32_t type);

// Code of a data type name (exact, case-sensitive); DT_UNKNOWN for a name the
// model does not know. Several names share a code.
uint32_t DataTypeFromName(std::u16string_view name);

// Name of a data type code; "DT_UNKNOWN" for every code without a name of its
// own. The text is static and zero-terminated.
const char16_t* DataTypeName(uint32_t type);

// Data type in which the host model keeps the values of a sequence of the
// given type.
uint32_t SequenceTypeOf(uint32_t type);

// Name of the value sequence entity for values of the given type (after
// SequenceTypeOf); empty when there is none. Static and zero-terminated.
const char16_t* SequenceTypeName(uint32_t type);

}  // namespace DataCache
