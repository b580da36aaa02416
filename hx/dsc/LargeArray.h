// An array of plain elements in a large block of the system's memory (see
// AllocateLargeBlock): for buffers of many megabytes that are filled once
// and freed whole. The elements start as zero bytes. Move-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "hx/dsc/osdep/winapi/Memory.h"

namespace hx::dsc {

template <class T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  LargeArray() = default;
  // `count` elements; empty when the system refuses the memory.
  static LargeArray Make(size_t count) {
    LargeArray array;
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return array;
    array.data_ = static_cast<T*>(osdep::winapi::AllocateLargeBlock(count * sizeof(T)));
    if (array.data_ != nullptr) array.count_ = count;
    return array;
  }

  LargeArray(LargeArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  LargeArray& operator=(LargeArray&& other) noexcept {
    if (this != &other) {
      Reset();
      data_ = std::exchange(other.data_, nullptr);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  LargeArray(const LargeArray&) = delete;
  LargeArray& operator=(const LargeArray&) = delete;
  ~LargeArray() { Reset(); }

  void Reset() {
    osdep::winapi::FreeLargeBlock(data_, count_ * sizeof(T));
    data_ = nullptr;
    count_ = 0;
  }

  T* get() const { return data_; }
  size_t size() const { return count_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_ = nullptr;
  size_t count_ = 0;
};

}  // namespace hx::dsc
