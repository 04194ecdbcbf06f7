// Conversions of a variant's value to the platform's scalar types.
#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/ole/variant.h"
#include "platform/ole/variant_access.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ole {

namespace {

using rtl::Extended;
using rtl::Int64;

// Merges lambdas into one visitor for std::visit; the exact type of the stored value picks its
// lambda, so a bool isn't taken by the integer ones.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr Int64 kCurrencyScale = rtl::Currency::kScale;

// Nearest whole number, exact ties to the even neighbour (the FPU's default rounding).
Extended RoundHalfEven(Extended x) {
  Extended whole = std::floor(x);
  const Extended fraction = x - whole;  // exact: x and its floor are within a factor of two
  // 2.5 floors to 2 with fraction 0.5, and the even 2 stays; 3.5 goes from 3 to 4. For -2.5 the
  // floor is -3, which is odd, so it rises to -2.
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  return whole;
}

// Whole units of a currency value, ties to even.
Int64 RoundCurrency(rtl::Currency c) {
  // Division truncates towards zero, so the step below moves away from zero: -3.5 gives units -3
  // with a negative half as rest and becomes -4, while 2.5 stays 2. Working in integers throughout
  // loses no digit.
  Int64 units = c.scaled / kCurrencyScale;
  const Int64 rest = c.scaled % kCurrencyScale;  // carries the sign of the value
  const Int64 sign = rest < 0 ? -1 : 1;
  const Int64 half = kCurrencyScale / 2;
  if (rest * sign > half || (rest * sign == half && units % 2 != 0)) units += sign;
  return units;
}

Int64 CheckRange(Int64 value, Int64 low, Int64 high, TVarType from, TVarType to) {
  if (value < low || value > high) RaiseVarOverflowError(from, to);
  return value;
}

Int64 RealToInteger(Extended value, Int64 low, Int64 high, TVarType from, TVarType to) {
  // NaN compares false with both bounds, so it would pass the range test below and reach a cast
  // whose behaviour is undefined.
  if (std::isnan(value)) RaiseVarOverflowError(from, to);
  // Rounding comes before the range test, so for a SmallInt 32767.4 still fits as 32767, while
  // 32767.5 rounds to 32768 and overflows.
  const Extended rounded = RoundHalfEven(value);
  // Every Int64 is exact in the 64-bit mantissa of Extended, so the bounds compare exactly.
  if (rounded < static_cast<Extended>(low) || rounded > static_cast<Extended>(high)) {
    RaiseVarOverflowError(from, to);
  }
  return static_cast<Int64>(rounded);
}

// Whole digits as the platform's StrToInt reads them, for a 64-bit target as StrToInt64: a
// hexadecimal text is a bit pattern of that width.
bool TryTextToWhole(const rtl::String& text, bool wide, Int64& out) {
  if (wide) return rtl::TryStrToInt64(text, out);
  rtl::Integer narrow = 0;
  if (!rtl::TryStrToInt(text, narrow)) return false;
  out = narrow;
  return true;
}

// Text as an integer: whole digits exactly, otherwise a real in the settings' format, rounded.
Int64 TextToInteger(const rtl::String& text, Int64 low, Int64 high, TVarType to,
                    const rtl::TFormatSettings& fs) {
  Int64 whole = 0;
  if (TryTextToWhole(text, high > std::numeric_limits<rtl::Integer>::max(), whole))
    return CheckRange(whole, low, high, varOleStr, to);
  Extended real = 0;
  if (rtl::TryStrToFloat(text, real, fs)) return RealToInteger(real, low, high, varOleStr, to);
  RaiseVarCastError(varOleStr, to);
}

// Shared by the three integer conversions, which pass their own bounds and target type. Unassigned
// gives 0 and True gives -1 without a range check, as both lie within each range passed; Null and
// arrays raise the cast error.
Int64 ToInteger(const Variant& v, Int64 low, Int64 high, TVarType to, const rtl::TFormatSettings& fs) {
  const TVarType from = v.VarType();
  return std::visit(Overloaded{
                        [](std::monostate) -> Int64 { return 0; },
                        [&](detail::NullValue) -> Int64 { RaiseVarCastError(from, to); },
                        [&](rtl::SmallInt i) { return CheckRange(i, low, high, from, to); },
                        [&](rtl::Integer i) { return CheckRange(i, low, high, from, to); },
                        [&](Int64 i) { return CheckRange(i, low, high, from, to); },
                        [&](double d) { return RealToInteger(d, low, high, from, to); },
                        [&](rtl::Currency c) { return CheckRange(RoundCurrency(c), low, high, from, to); },
                        [&](detail::DateValue d) { return RealToInteger(d.value, low, high, from, to); },
                        [](bool b) -> Int64 { return b ? -1 : 0; },
                        [&](const rtl::String& s) { return TextToInteger(s, low, high, to, fs); },
                        [&](const detail::ArrayValue&) -> Int64 { RaiseVarCastError(from, to); },
                    },
                    VariantAccess::Of(v));
}

// The result stays Extended; the limit to double's range is applied later by NarrowToDouble, which
// AsExtended doesn't call.
Extended TextToReal(const rtl::String& text, TVarType to, const rtl::TFormatSettings& fs) {
  Extended real = 0;
  if (!rtl::TryStrToFloat(text, real, fs)) RaiseVarCastError(varOleStr, to);
  return real;
}

// The value as a real; `to` names the target in errors.
Extended ToReal(const Variant& v, TVarType to, const rtl::TFormatSettings& fs) {
  const TVarType from = v.VarType();
  return std::visit(
      Overloaded{
          [](std::monostate) -> Extended { return 0; },
          [&](detail::NullValue) -> Extended { RaiseVarCastError(from, to); },
          [](rtl::SmallInt i) -> Extended { return i; },
          [](rtl::Integer i) -> Extended { return i; },
          [](Int64 i) -> Extended { return static_cast<Extended>(i); },
          [](double d) -> Extended { return d; },
          [](rtl::Currency c) -> Extended { return static_cast<Extended>(c.scaled) / kCurrencyScale; },
          [](detail::DateValue d) -> Extended { return d.value; },
          [](bool b) -> Extended { return b ? -1 : 0; },
          [&](const rtl::String& s) { return TextToReal(s, to, fs); },
          [&](const detail::ArrayValue&) -> Extended { RaiseVarCastError(from, to); },
      },
      VariantAccess::Of(v));
}

double NarrowToDouble(Extended value, TVarType from, TVarType to) {
  // Only a finite value too large for double is an overflow. Infinity and NaN have double
  // counterparts and pass through.
  if (std::isfinite(value) && std::fabs(value) > DBL_MAX) RaiseVarOverflowError(from, to);
  return static_cast<double>(value);
}

rtl::Currency RealToCurrency(double value, TVarType from) {
  // The scaled value must fit the Currency range; a NaN fails this test as well.
  const Extended scaled = static_cast<Extended>(value) * kCurrencyScale;
  // Half a step above the largest Int64: a scaled value from here up would round to 2^63, one past
  // what the scaled integer can hold.
  constexpr Extended kLimit = 9223372036854775807.5L;
  if (!(scaled > -kLimit - 1 && scaled < kLimit)) RaiseVarOverflowError(from, varCurrency);
  try {
    // An invalid operation in the conversion is reported as an overflow too, so callers meet one
    // error for values that don't fit.
    return rtl::DoubleToCurrency(value);
  } catch (const rtl::EInvalidOp&) {
    RaiseVarOverflowError(from, varCurrency);
  }
}

rtl::Currency IntegerToCurrency(Int64 value, TVarType from) {
  // Dividing first gives the largest unit count whose product with the scale still fits Int64, so
  // the multiplication after the check can't overflow.
  constexpr Int64 kMaxUnits = std::numeric_limits<Int64>::max() / kCurrencyScale;
  return rtl::Currency{CheckRange(value, -kMaxUnits, kMaxUnits, from, varCurrency) * kCurrencyScale};
}

rtl::Currency TextToCurrency(const rtl::String& text, const rtl::TFormatSettings& fs) {
  rtl::Currency c;
  if (rtl::TryStrToCurr(text, c, fs)) return c;
  Extended real = 0;
  // The real is parsed only to pick the error: text that is a number but was refused as a currency
  // is an overflow, other text is a cast error.
  if (rtl::TryStrToFloat(text, real, fs)) RaiseVarOverflowError(varOleStr, varCurrency);
  RaiseVarCastError(varOleStr, varCurrency);
}

bool TextToBoolean(const rtl::String& text, const rtl::TFormatSettings& fs) {
  // The two words are tried first, then a number: "0" is False and "-1" is True.
  if (rtl::SameText(text, u"True")) return true;
  if (rtl::SameText(text, u"False")) return false;
  Extended real = 0;
  if (rtl::TryStrToFloat(text, real, fs)) return real != 0;
  RaiseVarCastError(varOleStr, varBoolean);
}

// A date-time as its date and time, the time left out at midnight; as OLE writes it, one
// whose whole part is zero (strictly between -1 and 1) as its time alone.
rtl::String DateToText(rtl::TDateTime value, const rtl::TFormatSettings& fs) {
  if (std::trunc(value) == 0) return rtl::TimeToStr(value, fs);
  return rtl::DateTimeToStr(value, fs);
}

rtl::TDateTime TextToDateTime(const rtl::String& text, const rtl::TFormatSettings& fs) {
  rtl::TDateTime dt = 0;
  if (!rtl::TryStrToDateTime(text, dt, fs)) RaiseVarCastError(varOleStr, varDate);
  return dt;
}

}  // namespace

// ToInteger has already held the value within the SmallInt bounds, so the cast can't change it:
// 40000 raises the overflow error instead of wrapping.
rtl::SmallInt Variant::AsSmallInt(const rtl::TFormatSettings& fs) const {
  return static_cast<rtl::SmallInt>(ToInteger(*this, std::numeric_limits<rtl::SmallInt>::min(),
                                              std::numeric_limits<rtl::SmallInt>::max(), varSmallint, fs));
}

rtl::Integer Variant::AsInteger(const rtl::TFormatSettings& fs) const {
  return static_cast<rtl::Integer>(ToInteger(*this, std::numeric_limits<rtl::Integer>::min(),
                                             std::numeric_limits<rtl::Integer>::max(), varInteger, fs));
}

Int64 Variant::AsInt64(const rtl::TFormatSettings& fs) const {
  return ToInteger(*this, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(), varInt64, fs);
}

double Variant::AsDouble(const rtl::TFormatSettings& fs) const {
  // Currency goes through rtl::CurrencyToDouble, not through the Extended division in ToReal;
  // AsDateTime does the same, so both give one result for the same amount.
  if (const auto* c = std::get_if<rtl::Currency>(&value_)) return rtl::CurrencyToDouble(*c);
  return NarrowToDouble(ToReal(*this, varDouble, fs), VarType(), varDouble);
}

// Nothing is narrowed, so a value beyond double's range is kept; errors still name varDouble as
// the target.
Extended Variant::AsExtended(const rtl::TFormatSettings& fs) const { return ToReal(*this, varDouble, fs); }

// Integers are scaled as integers, reals and dates go through the range test of RealToCurrency,
// and a stored currency is returned as it is. True becomes minus one whole unit, which is why its
// lambda uses the scale.
rtl::Currency Variant::AsCurrency(const rtl::TFormatSettings& fs) const {
  const TVarType from = VarType();
  return std::visit(
      Overloaded{
          [](std::monostate) { return rtl::Currency{}; },
          [&](detail::NullValue) -> rtl::Currency { RaiseVarCastError(from, varCurrency); },
          [&](rtl::SmallInt i) { return IntegerToCurrency(i, from); },
          [&](rtl::Integer i) { return IntegerToCurrency(i, from); },
          [&](Int64 i) { return IntegerToCurrency(i, from); },
          [&](double d) { return RealToCurrency(d, from); },
          [](rtl::Currency c) { return c; },
          [&](detail::DateValue d) { return RealToCurrency(d.value, from); },
          [](bool b) { return rtl::Currency{b ? -kCurrencyScale : 0}; },
          [&](const rtl::String& s) { return TextToCurrency(s, fs); },
          [&](const detail::ArrayValue&) -> rtl::Currency { RaiseVarCastError(from, varCurrency); },
      },
      value_);
}

rtl::TDateTime Variant::AsDateTime(const rtl::TFormatSettings& fs) const {
  // Text must be handled before ToReal, which would parse it as a plain number and not as a date
  // and time.
  if (const auto* s = std::get_if<rtl::String>(&value_)) return TextToDateTime(*s, fs);
  if (const auto* c = std::get_if<rtl::Currency>(&value_)) return rtl::CurrencyToDouble(*c);
  return NarrowToDouble(ToReal(*this, varDate, fs), VarType(), varDate);
}

// Zero is False and any other number is True, NaN included, since it differs from 0. Currency
// tests its scaled integer, so even the smallest fraction counts as True.
bool Variant::AsBoolean(const rtl::TFormatSettings& fs) const {
  const TVarType from = VarType();
  return std::visit(Overloaded{
                        [](std::monostate) { return false; },
                        [&](detail::NullValue) -> bool { RaiseVarCastError(from, varBoolean); },
                        [](rtl::SmallInt i) { return i != 0; },
                        [](rtl::Integer i) { return i != 0; },
                        [](Int64 i) { return i != 0; },
                        [](double d) { return d != 0; },
                        [](rtl::Currency c) { return c.scaled != 0; },
                        [](detail::DateValue d) { return d.value != 0; },
                        [](bool b) { return b; },
                        [&](const rtl::String& s) { return TextToBoolean(s, fs); },
                        [&](const detail::ArrayValue&) -> bool { RaiseVarCastError(from, varBoolean); },
                    },
                    value_);
}

rtl::String Variant::AsString(const rtl::TFormatSettings& fs) const {
  const TVarType from = VarType();
  return std::visit(Overloaded{
                        [](std::monostate) { return rtl::String(); },
                        [&](detail::NullValue) -> rtl::String { RaiseVarCastError(from, varOleStr); },
                        [](rtl::SmallInt i) { return rtl::IntToStr(i); },
                        [](rtl::Integer i) { return rtl::IntToStr(i); },
                        [](Int64 i) { return rtl::IntToStr(i); },
                        [&](double d) { return rtl::FloatToStr(d, fs); },
                        [&](rtl::Currency c) { return rtl::CurrToStr(c, fs); },
                        [&](detail::DateValue d) { return DateToText(d.value, fs); },
                        [](bool b) { return rtl::String(b ? u"True" : u"False"); },
                        [](const rtl::String& s) { return s; },
                        [&](const detail::ArrayValue&) -> rtl::String { RaiseVarCastError(from, varOleStr); },
                    },
                    value_);
}

}  // namespace ole
