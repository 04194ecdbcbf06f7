// Calendar arithmetic of TDtmGnLibre: the actual calendar and the commercial one of twelve
// 30-day months.
#include <array>
#include <cmath>
#include <cstdint>

#include "library/UGnLibre.h"
#include "library/option_letter.h"
#include "library/platform_math.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

using rtl::Char;
using rtl::SmallInt;
using rtl::String;
using rtl::TDateTime;
using rtl::Word;

namespace {

// Component sums and day counts are 16-bit values in the module: they wrap.
SmallInt Wrap16(rtl::Int64 v) { return static_cast<SmallInt>(static_cast<std::uint16_t>(v)); }

// Counts on a 360-day year of 30-day months, from day numbers the caller has already adjusted.
// With extra = 1 both end days count: 15 January to 10 March of one year gives 30 * 2 - 5 + 1 =
// 56.
SmallInt CommercialSpan(Word y1, Word m1, Word d1, Word y2, Word m2, Word d2, int extra) {
  return Wrap16(360 * (int(y2) - int(y1)) + 30 * (int(m2) - int(m1)) + (int(d2) - int(d1)) + extra);
}

[[noreturn]] void InvalidUnit() {
  throw rtl::Exception(u"Unidad de Tiempo inválida para la función SumaAFecha");
}

// Number of 31sts among the days base, base + 1, ..., base + amount.
int ThirtyFirstsWalked(TDateTime base, SmallInt amount) {
  int count = 0;
  // Both ends are tested, so a base that is itself a 31st counts. Starting on 30 January with
  // amount 1, the walk meets the 31st once and AddToDate lands on 1 February. A negative amount
  // never enters the loop, so going backwards uses plain calendar days.
  for (int k = 0; k <= amount; ++k) {
    Word y, m, d;
    rtl::DecodeDate(base + k, y, m, d);
    if (d == 31) ++count;
  }
  return count;
}

// The body of SumaAFecha and SumaAFechaComerc; `commercialDays` makes "D" skip the 31sts.
TDateTime AddToDate(const TDtmGnLibre& lib, SmallInt amount, Char unit, TDateTime date, bool extraDay,
                    bool commercialDays) {
  const TDateTime base = extraDay ? date + 1 : date;
  const Char letter = library_options::UpCase(unit);
  if (letter == u'D')
    return commercialDays ? base + amount + ThirtyFirstsWalked(base, amount) : base + amount;
  // Weeks are seven calendar days even when commercialDays is set. Like the day branch, this keeps
  // the time of day in base, while the month and year branches drop it by decoding and encoding
  // the date.
  if (letter == u'S') return base + 7 * int(amount);
  const bool years = letter == u'A' || letter == u'Y';
  if (!years && letter != u'M') InvalidUnit();
  Word y, m, d;
  rtl::DecodeDate(base, y, m, d);
  if (years) return lib.EncodeDateC(Wrap16(int(y) + amount), SmallInt(m), SmallInt(d));
  // The month may leave 1..12 here; EncodeDateC carries it into the year and shortens the day. 31
  // January plus one month becomes month 2, day 31, and then the last day of February.
  return lib.EncodeDateC(SmallInt(y), Wrap16(int(m) + amount), SmallInt(d));
}

// Commercial count shared by DiasEntre and DiasEntreConsol; they differ only in how the start
// day is adjusted.
SmallInt CommercialDays(const TDtmGnLibre& lib, TDateTime from, TDateTime to, bool consolidated) {
  Word y1, m1, d1, y2, m2, d2;
  rtl::DecodeDate(from, y1, m1, d1);
  rtl::DecodeDate(to, y2, m2, d2);
  // A period from the last day of one February to the day before the last of another.
  if (m1 == 2 && m2 == 2 && from == lib.UltimoDiaDelMes(from) && to + 1 == lib.UltimoDiaDelMes(to)) {
    // Moving the end to the last day of February lets ValidarLimFecCalCom raise it to 30. That
    // step already includes the end day, hence extra = 0 below. For DiasEntre, 28 February 2022 to
    // 27 February 2023 has 30 on both sides and gives exactly 360.
    ++d2;
    if (consolidated) {
      lib.ValidarLimFecCalComInic(y1, m1, d1);
    } else {
      lib.ValidarLimFecCalCom(y1, m1, d1);
    }
    lib.ValidarLimFecCalCom(y2, m2, d2);
    return CommercialSpan(y1, m1, d1, y2, m2, d2, 0);
  }
  // Outside the February case both branches adjust the start alike: only a 31 becomes 30, and a
  // February start keeps its real day. 28 February 2023 to 31 March 2023 gives 30 + (30 - 28) + 1
  // = 33.
  if (consolidated) {
    lib.ValidarLimFecCalComInic(y1, m1, d1);
  } else if (m1 != 2) {
    lib.ValidarLimFecCalCom(y1, m1, d1);
  }
  lib.ValidarLimFecCalCom(y2, m2, d2);
  return CommercialSpan(y1, m1, d1, y2, m2, d2, 1);
}

constexpr std::array<const char16_t*, 12> kFullMonthNames{
    u"ENERO", u"FEBRERO", u"MARZO",      u"ABRIL",   u"MAYO",      u"JUNIO",
    u"JULIO", u"AGOSTO",  u"SEPTIEMBRE", u"OCTUBRE", u"NOVIEMBRE", u"DICIEMBRE"};
constexpr std::array<const char16_t*, 12> kShortMonthNames{u"ENE", u"FEB", u"MAR", u"ABR", u"MAY", u"JUN",
                                                           u"JUL", u"AGO", u"SEP", u"OCT", u"NOV", u"DIC"};

}  // namespace

bool TDtmGnLibre::EsBisiesto(Word Year) const { return Year % 4 == 0; }

// Changes the day in place so that a month's last day counts as 30. In February only the last day
// is raised; 28 stays 28 when EsBisiesto holds for the year.
void TDtmGnLibre::ValidarLimFecCalCom(Word& pWoYear, Word& pWoMonth, Word& pWoDay) const {
  if (pWoMonth == 2) {
    if (pWoDay == (EsBisiesto(pWoYear) ? 29 : 28)) pWoDay = 30;
  } else if (pWoDay == 31) {
    pWoDay = 30;
  }
}

// Variant for the start of a consolidated period: the last day of February is left as it is.
void TDtmGnLibre::ValidarLimFecCalComInic(Word& /*pWoYear*/, Word& /*pWoMonth*/, Word& pWoDay) const {
  if (pWoDay == 31) pWoDay = 30;
}

TDateTime TDtmGnLibre::EncodeDateC(SmallInt pSmAno, SmallInt pSmMes, SmallInt pSmDia) const {
  int year = pSmAno, month = pSmMes, day = pSmDia;
  // Whole years held in the month move into the year; the year wraps as a 16-bit value.
  if (month > 12) {
    // Subtracting 1 first keeps December in its own year: month 24 gives 23 / 12 = 1, so month 12
    // of the next year, and month 15 gives month 3.
    const int years = (month - 1) / 12;
    month -= 12 * years;
    year += years;
  } else if (month < 1) {
    // Month 0 is December of the previous year: (12 - 0) / 12 = 1. Month -12 gives 2, so December
    // two years back.
    const int years = (12 - month) / 12;
    month += 12 * years;
    year -= years;
  }
  year = Wrap16(year);
  if (month == 2) {
    // Only days that exist in some month are shortened. Values such as 0 or 32 reach
    // rtl::EncodeDate unchanged.
    if (day >= 29 && day <= 31) day = EsBisiesto(Word(year)) ? 29 : 28;
  } else if (month == 4 || month == 6 || month == 9 || month == 11) {
    if (day == 31) day = 30;
  }
  return rtl::EncodeDate(Word(year), Word(month), Word(day));
}

TDateTime TDtmGnLibre::SumaAFecha(SmallInt pSmCantidad, Char pChUnidad, TDateTime pTDFecha,
                                  bool pBoAjusteUnDia) const {
  return AddToDate(*this, pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia, false);
}

TDateTime TDtmGnLibre::SumaAFechaComerc(SmallInt pSmCantidad, Char pChUnidad, TDateTime pTDFecha,
                                        bool pBoAjusteUnDia, Char pChTipoCalen) const {
  // Only a capital C selects the commercial calendar, and it affects the D unit alone.
  return AddToDate(*this, pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia, pChTipoCalen == u'C');
}

SmallInt TDtmGnLibre::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                const String& pStTipoDeCalentario) const {
  if (pStTipoDeCalentario.empty()) return 0;
  switch (pStTipoDeCalentario[0]) {
    case u'A':
      // The absolute difference makes the order of the dates irrelevant, and the same date twice
      // gives 1.
      return Wrap16(library_math::Trunc(std::fabs(pDTFechaFin - pDTFechaIni)) + 1);
    case u'C':
      return CommercialDays(*this, pDTFechaIni, pDTFechaFin, false);
    default:
      return 0;
  }
}

SmallInt TDtmGnLibre::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                      const String& pStTipoDeCalentario) const {
  if (pStTipoDeCalentario.empty()) return 0;
  switch (pStTipoDeCalentario[0]) {
    case u'A':
      // Keeps the sign, unlike DiasEntre: an end three days before the start gives -3 + 1 = -2.
      return Wrap16(library_math::Trunc(pDTFechaFin - pDTFechaIni + 1));
    case u'C':
      return CommercialDays(*this, pDTFechaIni, pDTFechaFin, true);
    default:
      return 0;
  }
}

Word TDtmGnLibre::Year(TDateTime pTDFecha) const {
  Word y, m, d;
  rtl::DecodeDate(pTDFecha, y, m, d);
  return y;
}

Word TDtmGnLibre::Month(TDateTime pTDFecha) const {
  Word y, m, d;
  rtl::DecodeDate(pTDFecha, y, m, d);
  return m;
}

Word TDtmGnLibre::Day(TDateTime pTDFecha) const {
  Word y, m, d;
  rtl::DecodeDate(pTDFecha, y, m, d);
  return d;
}

TDateTime TDtmGnLibre::EneroPrimero(TDateTime pDTFecha) const {
  return rtl::EncodeDate(Year(pDTFecha), 1, 1);
}

TDateTime TDtmGnLibre::DiciembreUltimo(TDateTime pDTFecha) const {
  return rtl::EncodeDate(Year(pDTFecha), 12, 31);
}

TDateTime TDtmGnLibre::PrimerDiaDelMes(TDateTime pDTFecha) const {
  Word y, m, d;
  rtl::DecodeDate(pDTFecha, y, m, d);
  return rtl::EncodeDate(y, m, 1);
}

TDateTime TDtmGnLibre::UltimoDiaDelMes(TDateTime pDTFecha) const {
  // Goes to the first of the next month and steps back one day. Day shortening in SumaAFecha keeps
  // 31 January from spilling into March, and December carries into January of the next year.
  return PrimerDiaDelMes(SumaAFecha(1, u'm', pDTFecha, false)) - 1;
}

bool TDtmGnLibre::EsFecha(const ole::Variant& pVrFecha) const {
  // Only a failed variant conversion means "not a date"; other exceptions pass through to the
  // caller.
  try {
    pVrFecha.AsDateTime();
    return true;
  } catch (const rtl::EVariantError&) {
    return false;
  }
}

String TDtmGnLibre::FormatearFecha(TDateTime pTDFecha, const String& pStFormato) const {
  return rtl::FormatDateTime(rtl::LowerCase(pStFormato), pTDFecha);
}

String TDtmGnLibre::NombreMes(SmallInt pSmMes, Char pChTipo) const {
  // Guards the array index below; a month outside 1..12 yields an empty string. Any type other
  // than a capital C gives the short name.
  if (pSmMes < 1 || pSmMes > 12) return String();
  return pChTipo == u'C' ? kFullMonthNames[pSmMes - 1] : kShortMonthNames[pSmMes - 1];
}
