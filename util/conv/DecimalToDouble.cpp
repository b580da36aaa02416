#include "util/conv/DecimalToDouble.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <type_traits>

#include "util/conv/DecimalParser.h"
#include "util/conv/PowersOfFive.h"

namespace hx::util::conv {

namespace {

using u128 = unsigned __int128;

using detail::kExactPowersOfTen;

// Just enough of an unsigned big integer to compare digits * 10^q with a halfway point exactly.
// The largest operand is about 64 + 1075 + 64 bits (a subnormal halfway point against 5^342).
class BigInt {
 public:
  explicit BigInt(uint64_t value) : size_(value != 0 ? 1 : 0) { limbs_[0] = value; }

  void MultiplyByPowerOfFive(int n) {
    constexpr uint64_t kFiveTo27 = 7450580596923828125ull;  // the largest power of 5 in 64 bits
    for (; n >= 27; n -= 27) Multiply(kFiveTo27);
    uint64_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    if (rest != 1) Multiply(rest);
  }

  void ShiftLeft(int bits) {
    if (size_ == 0) return;
    const int limbShift = bits / 64;
    const int bitShift = bits % 64;
    assert(size_ + limbShift + 1 <= kLimbs);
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

  friend int Compare(const BigInt& a, const BigInt& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr int kLimbs = 40;

  void Multiply(uint64_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const u128 product = static_cast<u128>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<uint64_t>(product);
      carry = static_cast<uint64_t>(product >> 64);
    }
    if (carry != 0) {
      assert(size_ < kLimbs);
      limbs_[size_++] = carry;
    }
  }

  uint64_t limbs_[kLimbs] = {};
  int size_;
};

// Sign of digits * 10^q - (2m + 1) * 2^(lsb - 1), the distance to the point halfway between
// m * 2^lsb and (m + 1) * 2^lsb.
int CompareWithHalfway(uint64_t digits, int q, uint64_t m, int lsb) {
  BigInt value(digits);
  BigInt halfway(2 * m + 1);
  if (q >= 0) {
    value.MultiplyByPowerOfFive(q);
  } else {
    halfway.MultiplyByPowerOfFive(-q);
  }
  const int shift = q - (lsb - 1);
  if (shift > 0) value.ShiftLeft(shift);
  if (shift < 0) halfway.ShiftLeft(-shift);
  return Compare(value, halfway);
}

// Units of a zero-terminated text, unsigned.
template <class Unit>
class ZeroTerminated {
 public:
  explicit ZeroTerminated(const Unit* text) : text_(text) {}
  uint32_t operator[](size_t index) const {
    return static_cast<std::make_unsigned_t<Unit>>(text_[index]);
  }

 private:
  const Unit* text_;
};

template <class Unit>
double Parse(const Unit* text, const Unit** end) {
  const detail::ParsedDecimal parsed = detail::ParseDecimal(ZeroTerminated<Unit>(text));
  if (end != nullptr) *end = text + parsed.end;
  return parsed.value;
}

}  // namespace

double ScaleDecimal(uint64_t digits, int q) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (digits == 0) return 0.0;
  // Exact operands give an exactly rounded product or quotient.
  if (digits <= (uint64_t{1} << 53) && q >= -22 && q <= 22) {
    const double d = static_cast<double>(digits);
    return q < 0 ? d / kExactPowersOfTen[-q] : d * kExactPowersOfTen[q];
  }
  // Even 2^64 * 10^-343 is below half the smallest subnormal, 10^309 above the largest double.
  if (q < detail::kPowerOfFiveMin) return 0.0;
  if (q > detail::kPowerOfFiveMax) return kInfinity;

  // digits * 10^q = (digits << lz) * T * 2^(q + e5 - lz) with T the 128-bit table entry for 5^q.
  // Keep the top 128 bits H of the 192-bit product. The table entry is off by less than one unit
  // and the dropped part is below one unit of H, so the exact value, counted in units of H's
  // last bit, lies strictly between H - 1 and H + 2.
  const int lz = std::countl_zero(digits);
  const uint64_t normalized = digits << lz;
  const detail::Uint128Parts& power = detail::kPowersOfFive[q - detail::kPowerOfFiveMin];
  const u128 high = static_cast<u128>(normalized) * power.high;
  const u128 low = static_cast<u128>(normalized) * power.low;
  const u128 h = high + (low >> 64);
  const int base = q + detail::PowerOfFiveExponent(q) - lz + 64;  // value ~ h * 2^base

  const int top = static_cast<int>(h >> 127) != 0 ? 127 : 126;
  const int e2 = top + base;  // binary exponent of the leading bit
  if (e2 > 1023) return kInfinity;
  const int lsb = std::max(e2 - 52, -1074);  // weight of the last mantissa bit (subnormals: fixed)
  const int drop = lsb - base;               // bits of h below the mantissa: 74 or more

  uint64_t m = 0;  // the truncated mantissa
  bool roundUp = false;
  bool nearHalfway = false;
  if (drop >= 129) {
    // Below half the smallest subnormal unless h is all ones (window reaches 2^128).
    if (drop > 129 || h < ~u128{0} - 3) return 0.0;
    nearHalfway = true;
  } else {
    const u128 half = u128{1} << (drop - 1);
    const u128 rest = drop == 128 ? h : h & ((u128{1} << drop) - 1);
    m = drop == 128 ? 0 : static_cast<uint64_t>(h >> drop);
    roundUp = rest > half;
    // The error window is 3 units wide; a margin of 4 on each side is safe.
    nearHalfway = rest >= half ? rest - half <= 4 : half - rest <= 4;
  }
  if (nearHalfway) {
    // Rare: exact ties and values within a few units of one. Decide exactly.
    const int sign = CompareWithHalfway(digits, q, m, lsb);
    roundUp = sign > 0 || (sign == 0 && (m & 1) != 0);
  }

  m += roundUp ? 1 : 0;
  int exponent = lsb;
  if (m == (uint64_t{1} << 53)) {
    m >>= 1;
    ++exponent;
  }
  if (exponent > 1023 - 52) return kInfinity;
  // Normal: ((biased exponent - 1) << 52) + m with the hidden bit in m; subnormal: m alone. A
  // subnormal that rounds up to 2^52 becomes the smallest normal by the same sum.
  const uint64_t bits = (static_cast<uint64_t>(exponent + 1074) << 52) + m;
  return std::bit_cast<double>(bits);
}

double DecimalToDouble(const char* text, const char** end) {
  return Parse(text, end);
}

double DecimalToDouble(const char16_t* text, const char16_t** end) {
  return Parse(text, end);
}

}  // namespace hx::util::conv
