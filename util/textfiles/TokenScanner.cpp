/*
 * Builds a 256-entry table of ending bytes and searches runs of bytes for the first one. Assign
 * must come before Find, since it fills both the table and the short list of patterns that block
 * comparison uses. Find picks the search by the length of that list, and both kinds of search give
 * the same index.
 */
#include "util/textfiles/TokenScanner.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hx::util::file {

void TokenScanner::Assign(const CharSet& separators, const CharSet& lineEnds) {
  vectorStopCount_ = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t unit = static_cast<char16_t>(byte);
    const bool stop = byte >= 0x80 || separators.Contains(unit) || lineEnds.Contains(unit);
    stops_[byte] = stop ? 1 : 0;
    // Bytes from 0x80 on take no pattern, because the block search sees them by their high bit.
    if (stop && byte < 0x80 && vectorStopCount_ >= 0) {
      if (vectorStopCount_ == kMostVectorStops) {
        // A seventh ending byte below 0x80 sets -1, which stays for the rest of the loop; the
        // table is still filled.
        vectorStopCount_ = -1;
      } else {
        std::memset(vectorStops_[vectorStopCount_++], byte, sizeof vectorStops_[0]);
      }
    }
  }
}

template <int kStops>
size_t TokenScanner::FindVectorised(const uint8_t* bytes, size_t count) const {
  size_t i = 0;
#if defined(__SSE2__)
  // The number of ending bytes is fixed here, so that the comparisons unroll.
  __m128i stops[kStops > 0 ? kStops : 1];
  for (int k = 0; k < kStops; ++k) {
    stops[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(vectorStops_[k]));
  }
  // Only whole blocks are loaded, so nothing beyond count is read; the table loop takes the
  // remainder.
  for (; i + 16 <= count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    __m128i hits = block;  // the high bit marks bytes from 0x80 on
    for (int k = 0; k < kStops; ++k) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, stops[k]));
    const int mask = _mm_movemask_epi8(hits);
    // Bit n of the mask is byte n: for "12.5;" with only ';' ending, the lowest set bit is 4,
    // giving i + 4.
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  while (i < count && stops_[bytes[i]] == 0) ++i;
  return i;
}

size_t TokenScanner::Find(const uint8_t* bytes, size_t count) const {
  static_assert(kMostVectorStops == 6, "one case for every number of ending bytes");
  switch (vectorStopCount_) {
    case 0:
      return FindVectorised<0>(bytes, count);
    case 1:
      return FindVectorised<1>(bytes, count);
    case 2:
      return FindVectorised<2>(bytes, count);
    case 3:
      return FindVectorised<3>(bytes, count);
    case 4:
      return FindVectorised<4>(bytes, count);
    case 5:
      return FindVectorised<5>(bytes, count);
    case 6:
      return FindVectorised<6>(bytes, count);
    // Reached with -1, where the table alone decides.
    default:
      break;
  }
  size_t i = 0;
  while (i < count && stops_[bytes[i]] == 0) ++i;
  return i;
}

}  // namespace hx::util::file
