#include "util/textfiles/TokenScanner.h"

#include <bit>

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
    if (stop && byte < 0x80 && vectorStopCount_ >= 0) {
      if (vectorStopCount_ == kMostVectorStops) {
        vectorStopCount_ = -1;
      } else {
        vectorStops_[vectorStopCount_++] = static_cast<uint8_t>(byte);
      }
    }
  }
}

size_t TokenScanner::Find(const uint8_t* bytes, size_t count) const {
  size_t i = 0;
#if defined(__SSE2__)
  if (vectorStopCount_ >= 0) {
    __m128i stops[kMostVectorStops];
    for (int k = 0; k < vectorStopCount_; ++k) {
      stops[k] = _mm_set1_epi8(static_cast<char>(vectorStops_[k]));
    }
    for (; i + 16 <= count; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      __m128i hits = block;  // the high bit marks bytes from 0x80 on
      for (int k = 0; k < vectorStopCount_; ++k) {
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, stops[k]));
      }
      const int mask = _mm_movemask_epi8(hits);
      if (mask != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
#endif
  while (i < count && stops_[bytes[i]] == 0) ++i;
  return i;
}

}  // namespace hx::util::file
