#include "util/conv/BigInteger.h"

#include <algorithm>
#include <cstdlib>

namespace hx::util::conv::detail {

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kTenTo19 = 10000000000000000000ull;  // the largest power of 10 in 64 bits

// The operands are bounded by the conversion's limits (see kLimbs); going beyond the limbs would
// be a fault of this file, and writing past them would corrupt memory, so stop instead.
[[noreturn]] void OutOfLimbs() {
  std::abort();
}

}  // namespace

BigInteger::BigInteger(uint64_t value) : size_(value != 0 ? 1 : 0) {
  limbs_[0] = value;
}

BigInteger BigInteger::FromDigits(const char* digits, size_t count) {
  // Nineteen digits at a time: multiply by 10^19 (or 10^rest) and add the chunk.
  BigInteger result(0);
  size_t i = 0;
  while (i < count) {
    const size_t chunk = std::min<size_t>(19, count - i);
    uint64_t value = 0;
    uint64_t scale = 1;
    for (size_t k = 0; k < chunk; ++k, ++i) {
      value = value * 10 + static_cast<uint64_t>(digits[i] - '0');
      scale *= 10;
    }
    result.Multiply(chunk == 19 ? kTenTo19 : scale);
    result.Add(value);
  }
  return result;
}

void BigInteger::MultiplyByPowerOfFive(int n) {
  constexpr uint64_t kFiveTo27 = 7450580596923828125ull;  // the largest power of 5 in 64 bits
  for (; n >= 27; n -= 27) Multiply(kFiveTo27);
  uint64_t rest = 1;
  for (; n > 0; --n) rest *= 5;
  if (rest != 1) Multiply(rest);
}

void BigInteger::ShiftLeft(int bits) {
  if (size_ == 0 || bits <= 0) return;
  const int limbShift = bits / 64;
  const int bitShift = bits % 64;
  if (size_ + limbShift + 1 > kLimbs) OutOfLimbs();
  if (bitShift != 0) {
    limbs_[size_] = 0;
    for (int i = size_; i > 0; --i) {
      limbs_[i] = (limbs_[i] << bitShift) | (limbs_[i - 1] >> (64 - bitShift));
    }
    limbs_[0] <<= bitShift;
    if (limbs_[size_] != 0) ++size_;
  }
  if (limbShift != 0) {
    std::copy_backward(limbs_, limbs_ + size_, limbs_ + size_ + limbShift);
    std::fill(limbs_, limbs_ + limbShift, 0);
    size_ += limbShift;
  }
}

int Compare(const BigInteger& a, const BigInteger& b) {
  if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
  for (int i = a.size_ - 1; i >= 0; --i) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

void BigInteger::Multiply(uint64_t factor) {
  uint64_t carry = 0;
  for (int i = 0; i < size_; ++i) {
    const u128 product = static_cast<u128>(limbs_[i]) * factor + carry;
    limbs_[i] = static_cast<uint64_t>(product);
    carry = static_cast<uint64_t>(product >> 64);
  }
  if (carry != 0) {
    if (size_ == kLimbs) OutOfLimbs();
    limbs_[size_++] = carry;
  }
}

void BigInteger::Add(uint64_t value) {
  for (int i = 0; value != 0; ++i) {
    if (i == size_) {
      if (size_ == kLimbs) OutOfLimbs();
      limbs_[size_++] = 0;
    }
    const uint64_t sum = limbs_[i] + value;
    value = sum < value ? 1 : 0;
    limbs_[i] = sum;
  }
}

}  // namespace hx::util::conv::detail
