// The current token of a block reader: UTF-16 units followed by a zero unit
// once terminated. The storage only grows, so that reading tokens allocates
// nothing once it is large enough. Growing may throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hx::util::file {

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
