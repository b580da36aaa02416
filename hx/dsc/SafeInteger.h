// Checked unsigned arithmetic for lengths and sizes: 32- and 64-bit unsigned
// values whose compound operations throw OutOfRange instead of wrapping
// around, leaving the value unchanged. Also the growth rule of the library's
// growable arrays (NextCapacity).
#pragma once

#include <cstdint>
#include <type_traits>

#include "hx/dsc/ExceptionBase.h"

namespace hx::dsc {

template <class T>
class SafeInteger {
  static_assert(std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>,
                "SafeInteger is for 32- and 64-bit unsigned values");

 public:
  constexpr SafeInteger() noexcept = default;
  constexpr SafeInteger(T value) noexcept : value_(value) {}  // NOLINT: implicit by design

  constexpr T Get() const noexcept { return value_; }
  constexpr operator T() const noexcept { return value_; }  // NOLINT

  // Throws OutOfRange when the sum does not fit (~left < right).
  SafeInteger& operator+=(T right) {
    if (static_cast<T>(~value_) < right) HX_DSC_THROW(exception::OutOfRange);
    value_ += right;
    return *this;
  }

  // Throws OutOfRange when the product does not fit.
  SafeInteger& operator*=(T right) {
    if constexpr (std::is_same_v<T, uint32_t>) {
      const uint64_t product = static_cast<uint64_t>(value_) * right;
      if (product > 0xFFFFFFFFull) HX_DSC_THROW(exception::OutOfRange);
      value_ = static_cast<T>(product);
    } else {
      if (value_ == 0 || right == 0) {
        value_ = 0;
        return *this;
      }
      if ((value_ > 0xFFFFFFFFull || right > 0xFFFFFFFFull) && value_ > UINT64_MAX / right) {
        HX_DSC_THROW(exception::OutOfRange);
      }
      value_ *= right;
    }
    return *this;
  }

  // Multiplication by 2; throws OutOfRange when the top bit is set.
  SafeInteger& Double() {
    if (value_ > (static_cast<T>(~T{0}) >> 1)) HX_DSC_THROW(exception::OutOfRange);
    value_ = static_cast<T>(value_ << 1);
    return *this;
  }

  friend SafeInteger operator+(SafeInteger left, T right) { return left += right; }
  friend SafeInteger operator*(SafeInteger left, T right) { return left *= right; }

 private:
  T value_ = 0;
};

using SafeUInt32 = SafeInteger<uint32_t>;
using SafeUInt64 = SafeInteger<uint64_t>;

// The next capacity of a growable array of capacity n: 2n when n is below
// 0x80000000, else n, plus one; throws OutOfRange from 0xFFFFFFFF.
inline uint32_t NextCapacity(uint32_t n) {
  SafeUInt32 next = n < 0x80000000u ? n * 2u : n;
  next += 1u;
  return next;
}

}  // namespace hx::dsc
