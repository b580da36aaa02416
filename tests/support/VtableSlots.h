// Slot numbers of virtual operations, for tests that pin an interface's
// vtable layout. Under the Itanium C++ ABI a pointer to a virtual member
// function holds 1 + the byte offset of its vtable entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace psm::testing {

// The vtable entry of a virtual member function; -1 for a non-virtual one.
template <class Member>
long VtableEntryOf(Member member) {
  static_assert(sizeof(Member) == 2 * sizeof(uintptr_t));
  uintptr_t words[2];
  std::memcpy(words, &member, sizeof words);
  if ((words[0] & 1) == 0) return -1;
  return static_cast<long>((words[0] - 1) / sizeof(void*));
}

struct SlotCase {
  const char* name;
  long slot;
  long expected;
};

inline void CheckSlots(std::initializer_list<SlotCase> cases) {
  for (const SlotCase& c : cases) EXPECT_EQ(c.expected, c.slot) << c.name;
}

}  // namespace psm::testing
