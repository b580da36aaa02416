// Finds where an unquoted token ends in a run of single-byte characters: at
// the first byte that is a separator or a line end, or that is 0x80 or above
// (such bytes are decoded one by one). Sixteen bytes are looked at a time
// where the processor allows and the set of ending bytes is small.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/textfiles/CharSet.h"

namespace hx::util::file {

class TokenScanner {
 public:
  // The bytes below 0x80 that belong to either set end a token.
  void Assign(const CharSet& separators, const CharSet& lineEnds);

  bool IsStop(uint8_t byte) const { return stops_[byte] != 0; }

  // The index of the first ending byte of [bytes, bytes + count), or count.
  size_t Find(const uint8_t* bytes, size_t count) const;

 private:
  static constexpr int kMostVectorStops = 6;

  template <int kStops>
  size_t FindVectorised(const uint8_t* bytes, size_t count) const;

  uint8_t stops_[256] = {};
  // Each ending byte below 0x80 sixteen times, ready to be compared with a
  // block of bytes.
  alignas(16) uint8_t vectorStops_[kMostVectorStops][16] = {};
  int vectorStopCount_ = -1;  // -1: too many ending bytes, look at one byte at a time
};

}  // namespace hx::util::file
