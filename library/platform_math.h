#pragma once
// The platform's floating-point primitives the library's arithmetic relies on (Trunc, Int, Frac,
// division, single-precision powers of ten), raising the platform's math errors where its
// floating-point unit traps instead of giving an infinity or a NaN. Internal to the library.
#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace library_math {

// Toward zero; a value without an Int64 (NaN, infinities, beyond +-2^63) raises EInvalidOp.
// The double overload keeps day counts off the x87 unit.
inline rtl::Int64 Trunc(rtl::Extended x) {
  constexpr rtl::Extended kLimit = 9223372036854775808.0L;  // 2^63
  if (!(x >= -kLimit && x < kLimit)) throw rtl::EInvalidOp(u"Invalid floating point operation");
  return static_cast<rtl::Int64>(x);
}
inline rtl::Int64 Trunc(double x) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!(x >= -kLimit && x < kLimit)) throw rtl::EInvalidOp(u"Invalid floating point operation");
  return static_cast<rtl::Int64>(x);
}

// Integral part toward zero, and what remains with the sign of x.
inline rtl::Extended Int(rtl::Extended x) { return std::trunc(x); }
inline rtl::Extended Frac(rtl::Extended x) { return x - std::trunc(x); }

// a / b; a zero divisor raises EZeroDivide (EInvalidOp for 0 / 0).
inline rtl::Extended Divide(rtl::Extended a, rtl::Extended b) {
  if (b == 0) {
    if (a == 0 || std::isnan(a)) throw rtl::EInvalidOp(u"Invalid floating point operation");
    throw rtl::EZeroDivide(u"Floating point division by zero");
  }
  return a / b;
}

// 10^n rounded to single precision (0.01 becomes 0.0099999998). A power beyond the single range
// raises EOverflow; one below it gives 0, as a single underflows silently.
inline float SinglePowerOfTen(rtl::SmallInt n) {
  const rtl::Extended p = std::pow(10.0L, static_cast<rtl::Extended>(n));
  if (!(p <= static_cast<rtl::Extended>(std::numeric_limits<float>::max()))) {
    throw rtl::EOverflow(u"Floating point overflow");
  }
  return static_cast<float>(p);
}

}  // namespace library_math
