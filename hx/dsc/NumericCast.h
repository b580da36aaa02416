// Checked narrowing between integer types: NumericCast<To>(from) gives the
// same value in To or throws OutOfRange. Used for every length or position
// obtained from a pointer difference and for lengths handed to the
// platform's text conversion.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "hx/dsc/ExceptionBase.h"
#include "hx/dsc/SafeInteger.h"

namespace hx::dsc {

template <class To, class From>
To NumericCast(From from) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
  if constexpr (std::is_same_v<To, uint32_t> && std::is_unsigned_v<From> && sizeof(From) == 8) {
    if (from > 0xFFFFFFFFull) HX_DSC_THROW(exception::OutOfRange);
  } else if constexpr (std::is_same_v<To, uint32_t> && std::is_signed_v<From> &&
                       sizeof(From) == 8) {
    if (from < 0 || from > static_cast<From>(0xFFFFFFFFll)) HX_DSC_THROW(exception::OutOfRange);
  } else if constexpr (std::is_same_v<To, int32_t> && std::is_signed_v<From> && sizeof(From) == 8) {
    // In range exactly when the value shifted by 2^31 fits 32 unsigned bits.
    if (static_cast<uint64_t>(from) + 0x80000000ull > 0xFFFFFFFFull) {
      HX_DSC_THROW(exception::OutOfRange);
    }
  } else {
    if (!std::in_range<To>(from)) HX_DSC_THROW(exception::OutOfRange);
  }
  return static_cast<To>(from);
}

}  // namespace hx::dsc
