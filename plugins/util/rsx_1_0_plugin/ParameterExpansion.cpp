/*
 * Computes column values from a start and an increment, and compares doubles by class and
 * tolerance. ExpandParameters chooses the arithmetic by data type, reads both parameters first and
 * then lets Fill reserve, write and commit the result. DoublesEqual stands apart from that path
 * and relies on ClassOf to settle zeros, infinities and NaNs before any subtraction.
 */
#include "plugins/util/rsx_1_0_plugin/ParameterExpansion.h"

#include <cmath>
#include <cstring>

#include "DataCache/Errors.h"
#include "plugin/TimeStamp128.h"

namespace rsx_1_0 {

using namespace DataCache;

namespace {

// An absent parameter reads as the type's zero value, which is what makes the increment 0 when
// only a start is given. T must match the stored data type, since the elements are read directly
// as T.
template <class T>
T Parameter(const AttributeValue& parameters, int32_t i) {
  if (i >= parameters.GetCount()) return T{};
  return parameters.Elements<T>()[i];
}

// Reserves `rows` elements of `type` in `out`, fills element i with
// valueAt(i) and commits them.
template <class T, class F>
void Fill(AttributeValue& out, uint32_t type, int32_t rows, F&& valueAt) {
  T* data = static_cast<T*>(out.Reserve(type, rows));
  if (!data) throw eErrNoMemory;
  // valueAt is called once per row in ascending order; the DT_LONG case depends on this because it
  // carries a running sum.
  for (int32_t i = 0; i < rows; ++i) data[i] = valueAt(i);
  out.CommitReserved(rows);
}

enum class FloatClass {
  kSignallingNaN,
  kQuietNaN,
  kNegativeInfinity,
  kPositiveInfinity,
  kNegativeNormal,
  kPositiveNormal,
  kNegativeDenormal,
  kPositiveDenormal,
  kNegativeZero,
  kPositiveZero,
};

FloatClass ClassOf(double d) {
  const bool negative = std::signbit(d);
  switch (std::fpclassify(d)) {
    case FP_NAN: {
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      // The highest of the 52 fraction bits tells a quiet NaN from a signalling one. The bits are
      // copied with memcpy so that no floating-point operation can change them.
      constexpr uint64_t kQuietBit = uint64_t{1} << 51;
      return (bits & kQuietBit) ? FloatClass::kQuietNaN : FloatClass::kSignallingNaN;
    }
    case FP_INFINITE:
      return negative ? FloatClass::kNegativeInfinity : FloatClass::kPositiveInfinity;
    case FP_ZERO:
      return negative ? FloatClass::kNegativeZero : FloatClass::kPositiveZero;
    case FP_SUBNORMAL:
      return negative ? FloatClass::kNegativeDenormal : FloatClass::kPositiveDenormal;
    default:
      return negative ? FloatClass::kNegativeNormal : FloatClass::kPositiveNormal;
  }
}

}  // namespace

void ExpandParameters(const AttributeValue& parameters, int32_t rows, AttributeValue& out) {
  const uint32_t type = parameters.GetType();
  switch (type) {
    case DT_BYTE: {
      // Computed in 32 bits and cut to 8 at the end: start 250 and increment 3 give 250, 253, 0,
      // 3.
      const uint32_t p0 = Parameter<uint8_t>(parameters, 0);
      const uint32_t p1 = Parameter<uint8_t>(parameters, 1);
      Fill<uint8_t>(out, type, rows, [&](int32_t i) {
        return static_cast<uint8_t>(p0 + p1 * static_cast<uint32_t>(i));
      });
      break;
    }
    case DT_SHORT: {
      // Sign extension followed by unsigned arithmetic avoids signed overflow: start 32767 and
      // increment 1 give -32768 in the second row.
      const uint32_t p0 = static_cast<uint32_t>(int32_t{Parameter<int16_t>(parameters, 0)});
      const uint32_t p1 = static_cast<uint32_t>(int32_t{Parameter<int16_t>(parameters, 1)});
      Fill<int16_t>(out, type, rows, [&](int32_t i) {
        return static_cast<int16_t>(static_cast<uint16_t>(p0 + p1 * static_cast<uint32_t>(i)));
      });
      break;
    }
    case DT_LONG: {
      const uint32_t p1 = static_cast<uint32_t>(Parameter<int32_t>(parameters, 1));
      // Adding p1 once per row gives p0 + i * p1 modulo 2^32 without a multiplication.
      uint32_t next = static_cast<uint32_t>(Parameter<int32_t>(parameters, 0));
      Fill<int32_t>(out, type, rows, [&](int32_t) {
        const uint32_t value = next;
        next += p1;
        return static_cast<int32_t>(value);
      });
      break;
    }
    case DT_LONGLONG:
    case DT_ULONGLONG: {
      // Signed values are handled as unsigned bit patterns, because addition and multiplication
      // modulo 2^64 give the same bits for both. The output keeps the original type.
      const uint64_t p0 = Parameter<uint64_t>(parameters, 0);
      const uint64_t p1 = Parameter<uint64_t>(parameters, 1);
      Fill<uint64_t>(out, type, rows,
                     [&](int32_t i) { return p0 + static_cast<uint64_t>(i) * p1; });
      break;
    }
    case DT_FLOAT: {
      const float p0 = Parameter<float>(parameters, 0);
      const float p1 = Parameter<float>(parameters, 1);
      Fill<float>(out, type, rows, [&](int32_t i) {
        // The product is rounded to single precision before the start is added. Joining the two
        // steps could change the last bit of a value.
        const float step = static_cast<float>(i) * p1;
        return step + p0;
      });
      break;
    }
    case DT_DOUBLE: {
      const double p0 = Parameter<double>(parameters, 0);
      const double p1 = Parameter<double>(parameters, 1);
      Fill<double>(out, type, rows, [&](int32_t i) {
        const double step = static_cast<double>(i) * p1;
        return step + p0;
      });
      break;
    }
    case DT_DATE: {
      // The increment is stored as a time stamp too, so both are turned into seconds before the
      // linear formula is applied.
      const double s0 = AsTimeStamp(Parameter<TimeStamp128Da>(parameters, 0)).ToSecondsSinceYear0();
      // A single parameter has no increment (not the increment of the
      // stamp zero, which lies in 1904).
      const double s1 =
          parameters.GetCount() >= 2
              ? AsTimeStamp(Parameter<TimeStamp128Da>(parameters, 1)).ToSecondsSinceYear0()
              : 0.0;
      Fill<TimeStamp128Da>(out, type, rows, [&](int32_t i) {
        TimeStamp128 stamp;
        stamp.FromSecondsSinceYear0(s0 + static_cast<double>(i) * s1);
        return static_cast<TimeStamp128Da>(stamp);
      });
      break;
    }
    default:
      out.Assign(parameters);
      break;
  }
}

bool DoublesEqual(double a, double b) {
  const FloatClass kind = ClassOf(a);
  if (kind != ClassOf(b)) return false;
  switch (kind) {
    case FloatClass::kNegativeNormal:
    case FloatClass::kPositiveNormal:
    case FloatClass::kNegativeDenormal:
    case FloatClass::kPositiveDenormal:
      // The tolerance scales with a, so swapping the arguments can matter at the limit. For a =
      // 1.0 the next larger double is still equal, the one after it is not.
      return std::fabs(a - b) <= std::fabs(a) * 2.220446049250313e-16;
    default:
      // Zeros and infinities of the same sign are equal here, and so are two NaNs of the same kind
      // whatever their payload, unlike with ==.
      return true;
  }
}

}  // namespace rsx_1_0
