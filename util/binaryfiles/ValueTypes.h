// Value types of the binary channel file and their element sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hx::util::file::bin {

inline constexpr uint32_t kTypeInt8 = 1;
inline constexpr uint32_t kTypeInt16 = 2;
inline constexpr uint32_t kTypeInt32 = 3;
inline constexpr uint32_t kTypeInt64 = 4;
inline constexpr uint32_t kTypeFloat = 5;
inline constexpr uint32_t kTypeDouble = 6;
inline constexpr uint32_t kTypeString = 7;  // no fixed size: not held by the file
inline constexpr uint32_t kTypeBlob = 9;    // no fixed size: not held by the file
inline constexpr uint32_t kTypeTimeStamp = 13;
inline constexpr uint32_t kTypeUInt16 = 14;
inline constexpr uint32_t kTypeUInt32 = 15;
inline constexpr uint32_t kTypeUInt64 = 16;
inline constexpr uint32_t kTypeUInt8 = 17;

// Byte orders of a channel.
inline constexpr uint32_t kByteOrderDefault = 0;   // at creation: the file's default
inline constexpr uint32_t kByteOrderMachine = 1;   // as the machine holds them
inline constexpr uint32_t kByteOrderReversed = 2;  // each value's bytes reversed

// 0 for a type without a fixed size.
uint64_t ElementSizeOrZero(uint32_t type);

// The element size of a type; -6 "Data type unknown at this method!" for a
// type without one.
uint64_t ElementSize(uint32_t type);

// True for the types the file holds: 1 to 6 and 13 to 17.
bool IsFixedSizeType(uint32_t type);

// Reverses the bytes of each of count values of elementSize bytes.
void ReverseValueBytes(void* values, uint64_t count, uint64_t elementSize);

}  // namespace hx::util::file::bin
