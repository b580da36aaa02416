// Just enough of an unsigned big integer to decide, exactly, on which side of a point halfway
// between two doubles a decimal lies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hx::util::conv::detail {

class BigInteger {
 public:
  // The most decimal digits FromDigits takes. A halfway point between two doubles has at most
  // 767 significant digits, so more digits than this never decide a comparison alone: the rest
  // only counts as "not zero".
  static constexpr size_t kMaxDigits = 800;

  explicit BigInteger(uint64_t value);

  // The integer written by `count` (at most kMaxDigits) ASCII digits.
  static BigInteger FromDigits(const char* digits, size_t count);

  void MultiplyByPowerOfFive(int n);
  void ShiftLeft(int bits);

  // -1, 0 or 1 as a is below, equal to or above b.
  friend int Compare(const BigInteger& a, const BigInteger& b);

 private:
  // 4096 bits: the largest operand is about 2,700 bits, kMaxDigits digits against a halfway
  // point (54 bits) times 5^1124 (the smallest exponent such digits can carry into the range
  // where a double rounds to something other than zero).
  static constexpr int kLimbs = 64;

  void Multiply(uint64_t factor);
  void Add(uint64_t value);

  uint64_t limbs_[kLimbs] = {};
  int size_;  // limbs in use; the top one is not zero
};

}  // namespace hx::util::conv::detail
