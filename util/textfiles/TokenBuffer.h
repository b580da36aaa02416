// The current token of a block reader: UTF-16 units followed by a zero unit
// once terminated. The storage only grows, so that reading tokens allocates
// nothing once it is large enough. Growing may throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hx::util::file {

// Sixteen bytes to the sixteen units of equal value.
inline void WidenSixteenBytes(const uint8_t* bytes, char16_t* units) {
#if defined(__SSE2__)
  const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(in, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(in, zero));
#else
  for (int i = 0; i < 16; ++i) units[i] = bytes[i];
#endif
}

class TokenBuffer {
 public:
  void Clear() { size_ = 0; }
  void Append(char16_t unit) {
    if (size_ + 1 >= units_.size()) Grow(size_ + 2);
    units_[size_++] = unit;
  }
  // Bytes that stand for the units of equal value.
  void AppendBytes(const uint8_t* bytes, size_t count) {
    if (size_ + count >= units_.size()) Grow(size_ + count + 1);
    char16_t* out = units_.data() + size_;
    for (size_t i = 0; i < count; ++i) out[i] = bytes[i];
    size_ += count;
  }
  // The same, where `readable` bytes from `bytes` on may be read (at least
  // count): short runs are then widened sixteen bytes at a time, without a
  // loop whose length depends on the run. The units beyond the run are
  // overwritten with what follows it.
  void AppendBytes(const uint8_t* bytes, size_t count, size_t readable) {
    const size_t blocks = (count + 15) & ~size_t{15};
    if (blocks > readable || size_ + blocks >= units_.size()) {
      AppendBytes(bytes, count);
      return;
    }
    char16_t* out = units_.data() + size_;
    for (size_t block = 0; block < blocks; block += 16) {
      WidenSixteenBytes(bytes + block, out + block);
    }
    size_ += count;
  }
  // Drops the units from size on.
  void Shrink(size_t size) { size_ = size; }
  // There is always room for the terminating zero.
  void Terminate() { units_[size_] = 0; }

  // Units without the terminating zero.
  size_t size() const { return size_; }
  const char16_t* data() const { return units_.data(); }
  char16_t operator[](size_t index) const { return units_[index]; }

 private:
  void Grow(size_t units) { units_.resize(units < 2 * units_.size() ? 2 * units_.size() : units); }

  std::vector<char16_t> units_ = std::vector<char16_t>(64);
  size_t size_ = 0;
};

}  // namespace hx::util::file
