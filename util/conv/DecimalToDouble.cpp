#include "util/conv/DecimalToDouble.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <type_traits>

#include "util/conv/BigInteger.h"
#include "util/conv/DecimalParser.h"
#include "util/conv/PowersOfFive.h"

namespace hx::util::conv {

namespace {

using u128 = unsigned __int128;

using detail::kExactPowersOfTen;

using detail::BigInteger;

// Sign of value * 10^q - (2m + 1) * 2^(lsb - 1), the distance to the point halfway between
// m * 2^lsb and (m + 1) * 2^lsb. Both sides are brought to integers: the power of five goes to
// the side where it multiplies, the power of two to the side that needs it.
int CompareWithHalfway(BigInteger value, int q, uint64_t m, int lsb) {
  BigInteger halfway(2 * m + 1);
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

// Parse for texts of more than 19 significant digits, out of line.
template <class Unit>
[[gnu::noinline]] double ParseLong(const Unit* text, const Unit** end) {
  const detail::ParsedDecimal parsed = detail::ParseLongDecimal(ZeroTerminated<Unit>(text));
  if (end != nullptr) *end = text + parsed.end;
  return parsed.value;
}

template <class Unit>
double Parse(const Unit* text, const Unit** end) {
  const detail::ParsedDecimal parsed = detail::ParseDecimal(ZeroTerminated<Unit>(text));
  if (parsed.end == detail::kLongText) {
    return ParseLong(text, end);
  }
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
    const int sign = CompareWithHalfway(BigInteger(digits), q, m, lsb);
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

namespace detail {

double RoundNearHalfway(const char* digits, size_t count, bool moreNonZero, int exponent10,
                        double below) {
  // Trailing zeros only make the integer longer.
  for (; count > 1 && digits[count - 1] == '0'; --count) ++exponent10;
  // below = m * 2^lsb, with the spacing of the doubles from below upwards (a subnormal or zero
  // has the fixed lsb of the subnormals).
  const uint64_t bits = std::bit_cast<uint64_t>(below);
  const int biased = static_cast<int>(bits >> 52);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t m = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
  const int lsb = biased == 0 ? -1074 : biased - 1075;
  int sign = CompareWithHalfway(BigInteger::FromDigits(digits, count), exponent10, m, lsb);
  // A halfway point has at most 767 significant digits, so the digits not kept can only matter
  // when those kept meet it exactly: then the value lies above it.
  if (sign == 0 && moreNonZero) sign = 1;
  const bool up = sign > 0 || (sign == 0 && (m & 1) != 0);
  // The next double by its bits: from the largest finite one this is infinity.
  return up ? std::bit_cast<double>(bits + 1) : below;
}

}  // namespace detail

double DecimalToDouble(const char* text, const char** end) {
  return Parse(text, end);
}

double DecimalToDouble(const char16_t* text, const char16_t** end) {
  return Parse(text, end);
}

}  // namespace hx::util::conv
