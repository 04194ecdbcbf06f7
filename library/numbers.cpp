// Numeric rounding and formatting of TDtmGnLibre. The widths of the steps (single-precision
// powers of ten, quotients narrowed to double) are part of the results.
#include <cmath>

#include "library/UGnLibre.h"
#include "library/platform_math.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/numbers.h"

using library_math::Frac;
using library_math::Int;
using rtl::Extended;
using rtl::SmallInt;
using rtl::String;

// Rounds to a multiple of a power of ten: 1250 with power 2 gives 12.5, then 13, then 1300. A
// negative power rounds decimals instead. For -1250 the result is -1200.
Extended TDtmGnLibre::RedondearFloat(Extended pExNumero, SmallInt pSmPotenciaDiez) const {
  const Extended power = library_math::SinglePowerOfTen(pSmPotenciaDiez);
  const Extended quotient = library_math::Divide(pExNumero, power);
  // A negative quotient has a negative fraction, so it is always cut toward zero.
  const Extended whole = Int(quotient);
  return (Frac(quotient) >= 0.5L ? whole + 1 : whole) * power;
}

// Rounds to a multiple of pNumeroDeRedondeo. For 1210 and 50 the quotient is 24.2: trNormal and
// trPorAbajo give 1200, trPorArriba gives 1250.
Extended TDtmGnLibre::RedondearValor(Extended pNumeroARedondear, rtl::Integer pNumeroDeRedondeo,
                                     TTipoRedondeo pTipoRedondeo) const {
  double quotient = static_cast<double>(library_math::Divide(pNumeroARedondear, pNumeroDeRedondeo));
  // Exact multiples skip the switch, so trPorArriba leaves 1200 at 1200. Negative quotients skip
  // it too, and keep their fraction.
  if (Frac(quotient) > 0) {
    switch (pTipoRedondeo) {
      case trNormal:
        quotient = static_cast<double>(Frac(quotient) >= 0.5L ? Int(quotient) + 1 : Int(quotient));
        break;
      case trPorArriba:
        quotient = static_cast<double>(Int(quotient) + 1);
        break;
      case trPorAbajo:
        quotient = static_cast<double>(Int(quotient));
        break;
    }
  }
  return static_cast<Extended>(pNumeroDeRedondeo) * quotient;
}

// Rounds to two decimals in two passes. For 1.2349 the cents are 23.49 and the rest .49; ten times
// that is 4.9, which rounds to 5, so the cents become 24 and the result 1.24.
Extended TDtmGnLibre::RedondearVenez(Extended pExNumero) const {
  Extended number = pExNumero;
  // The first two decimals as a whole number, the rest as its fraction.
  Extended cents = Frac(number) * 100;
  const double beyond = static_cast<double>(Frac(cents));
  // The third decimal decides first (halves to even), so 1.2349 goes up like 1.235.
  if (std::nearbyint(static_cast<Extended>(beyond) * 10) >= 5) {
    cents = Int(cents) + 1;
    number = Int(number) + cents / 100;
  }
  // Absorbs binary error after a raise: 123.9999 gives 123 plus Int(1.9998), that is 124. It is
  // also the only pass that rounds negatives: -1.236 gives -123 plus -1, so -1.24.
  const Extended scaled = number * 100;
  return (Int(scaled) + Int(Frac(scaled) * 2)) / 100;
}

// Rounds by writing the number as text and reading it back, so the format must produce text that
// StrToFloat accepts.
Extended TDtmGnLibre::FormatearFloat(const String& pStFormato, Extended pExNumero) const {
  return rtl::StrToFloat(rtl::FormatFloat(pStFormato, pExNumero));
}

String TDtmGnLibre::FormatFloatDef(const String& Format, const ole::Variant& Value, Extended Default) const {
  return rtl::FormatFloat(Format, EsNumero(Value) ? Value.AsExtended() : Default);
}

// Makes the decimal separator a point even where the regional setting writes a comma. FloatToStr
// adds no thousands separators, so one replacement is enough.
String TDtmGnLibre::FStFormatearFlotante(Extended PExValFlot) const {
  String text = rtl::FloatToStr(PExValFlot);
  if (const auto comma = text.find(u','); comma != String::npos) text[comma] = u'.';
  return text;
}

// Formats the whole part and the decimals separately, with the sign set aside: -1234.5 with ","
// and two decimals gives "-1234,50".
String TDtmGnLibre::FormatearNumero(Extended pExNumero, const String& pStSeparador,
                                    SmallInt pSmDecimales) const {
  const bool negative = pExNumero < 0;
  const Extended magnitude = negative ? -pExNumero : pExNumero;
  Extended whole = Int(magnitude);
  const Extended power = library_math::SinglePowerOfTen(pSmDecimales);
  String fraction = rtl::FormatFloat(u"0", Frac(magnitude) * power);
  // A zero fraction is not padded: 5 with two decimals and "," gives "5,0".
  if (fraction != u"0") {
    // A fraction that rounds to a whole unit ("100" for two decimals) carries into the units.
    const bool wholeUnit = pSmDecimales >= 0 && fraction.size() == static_cast<size_t>(pSmDecimales) + 1 &&
                           fraction[0] == u'1' && fraction.find_first_not_of(u'0', 1) == String::npos;
    if (wholeUnit) {
      // For 2.999 with two decimals the fraction rounds to "100": the units become 3 and dropping
      // the leading 1 leaves "00".
      whole += 1;
      fraction.erase(0, 1);
    } else {
      fraction = CorregirLongitud(pSmDecimales, fraction, u'D', u'0', u'D');
    }
  }
  String text = negative ? u"-" : u"";
  text += rtl::FormatFloat(u"0", whole);
  text += pStSeparador;
  text += fraction;
  return text;
}

// Whatever AsDouble can convert counts as a number; the exception is the negative answer and does
// not reach the caller.
bool TDtmGnLibre::EsNumero(const ole::Variant& pVrNumero) const {
  try {
    static_cast<void>(pVrNumero.AsDouble());
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

// Takes the larger left end and the smaller right end: 1 to 10 with 5 to 20 gives 5 and 10. Ranges
// that only touch, such as 1 to 5 and 5 to 8, give 5 and 5; separate ones give two nulls. Each
// range must arrive with its lower end first.
TArrayVar TDtmGnLibre::IntersecRangNum(const ole::Variant& pVrRango1Izq, const ole::Variant& pVrRango1Der,
                                       const ole::Variant& pVrRango2Izq,
                                       const ole::Variant& pVrRango2Der) const {
  const ole::Variant& left = pVrRango1Izq > pVrRango2Izq ? pVrRango1Izq : pVrRango2Izq;
  const ole::Variant& right = pVrRango1Der < pVrRango2Der ? pVrRango1Der : pVrRango2Der;
  if (left <= right) return {left, right};
  return {ole::Variant::Null(), ole::Variant::Null()};
}
