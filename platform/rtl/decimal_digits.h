#pragma once
// Internal: a number as decimal digits, the common ground of the float and currency text
// routines (FloatToStr, FormatFloat, Format). Not exported.
#include <array>

#include "platform/rtl/format_settings.h"
#include "platform/rtl/types.h"

namespace rtl::detail {

// value = (negative ? -1 : 1) * 0.d[0]d[1]...d[count-1] * 10^exponent; zero has count 0.
struct DecimalDigits {
  enum class Special { None, NaN, Infinity };
  Special special = Special::None;
  bool negative = false;
  int exponent = 0;
  int count = 0;                  // significant digits, never trailing zeros
  std::array<char, 24> digits{};  // ASCII digits

  bool IsZero() const noexcept { return special == Special::None && count == 0; }
  // Digit at a position counted from the first significant one; '0' outside the digits.
  char At(int index) const noexcept {
    return index >= 0 && index < count ? digits[static_cast<size_t>(index)] : '0';
  }
};

// The value rounded to nearest at 18 significant digits, as the platform reads an Extended.
DecimalDigits ToDecimal(Extended value);
// Exact: at most 19 digits.
DecimalDigits ToDecimal(Currency value);

// Half away from zero, keeping `decimals` digits after the point (may be negative).
void RoundToDecimals(DecimalDigits& d, int decimals);
// Half away from zero to `significant` digits (at least 1).
void RoundToSignificant(DecimalDigits& d, int significant);

// The general format: at most `precision` significant digits, fixed notation when the value
// has at most `precision` integer digits and is at least 0.00001, otherwise d.ddE-x with at
// least `exponentDigits` exponent digits. NAN, INF, -INF for the special values.
void AppendGeneral(String& out, DecimalDigits d, int precision, int exponentDigits,
                   const TFormatSettings& fs);

// "INF", "-INF" or "NAN" for a special value.
void AppendSpecial(String& out, const DecimalDigits& d);

// Appends the integer's decimal digits at least `minDigits` long.
void AppendUnsigned(String& out, unsigned long long v, int minDigits = 1);

}  // namespace rtl::detail
