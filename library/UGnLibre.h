#pragma once
// TDtmGnLibre: the suite's general library, one object per process module that every module
// of the suite shares for its calendar, time, number and text services (and, as the module
// grows, its error log, sequences, query helpers and geographic lookups).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/ole/variant.h"
#include "platform/rtl/types.h"

// Rounding direction of RedondearValor.
enum TTipoRedondeo : std::uint8_t { trNormal = 0, trPorArriba = 1, trPorAbajo = 2 };

// A numeric range: index 0 is the left end, index 1 the right end.
using TArrayVar = std::array<ole::Variant, 2>;

// The words of a sentence, in the order in which they stand.
using TArrayPalabras = std::vector<rtl::String>;

// Start instants of the stopwatches 1 to 5 (stopwatch n in element n - 1), one table for the
// whole module. A slot holds 0 until its stopwatch is first started and is never cleared.
extern std::array<rtl::TDateTime, 5> gDtCronometros;

// The general library data module. For now a plain object with a default constructor; it
// becomes a data module with an owner once its data-access components arrive.
class TDtmGnLibre {
 public:
  TDtmGnLibre() = default;

  // ---- Calendar arithmetic (calendar.cpp) -------------------------------------------------
  // Two calendars: the actual one and the commercial one of twelve 30-day months. Dates are
  // split and built with the platform's Gregorian routines; the commercial rules and
  // EncodeDateC follow EsBisiesto. Conversion errors of the platform reach the caller.

  // True exactly when Year is divisible by 4 (1900 and 2100 included).
  bool EsBisiesto(rtl::Word Year) const;
  // Commercial end day: the last day of February and any 31st become 30.
  void ValidarLimFecCalCom(rtl::Word& pWoYear, rtl::Word& pWoMonth, rtl::Word& pWoDay) const;
  // Commercial start day: any 31st becomes 30; February days never change.
  void ValidarLimFecCalComInic(rtl::Word& pWoYear, rtl::Word& pWoMonth, rtl::Word& pWoDay) const;
  // Date from components that may lie outside their ranges: months outside 1..12 move the
  // year, a day past the month's end is clamped to it. No time of day.
  rtl::TDateTime EncodeDateC(rtl::SmallInt pSmAno, rtl::SmallInt pSmMes, rtl::SmallInt pSmDia) const;
  // Adds years ("A"/"Y"), months ("M"), weeks ("S") or days ("D") to the date, plus one day
  // first when pBoAjusteUnDia. Years and months clamp to the month's end and drop the time of
  // day. Any other unit raises "Unidad de Tiempo inválida para la función SumaAFecha".
  rtl::TDateTime SumaAFecha(rtl::SmallInt pSmCantidad, rtl::Char pChUnidad, rtl::TDateTime pTDFecha,
                            bool pBoAjusteUnDia) const;
  // SumaAFecha, except that days in the commercial calendar (pChTipoCalen "C") skip the 31sts.
  rtl::TDateTime SumaAFechaComerc(rtl::SmallInt pSmCantidad, rtl::Char pChUnidad, rtl::TDateTime pTDFecha,
                                  bool pBoAjusteUnDia, rtl::Char pChTipoCalen) const;
  // Days of the period, both ends counted: "A" actual, "C" commercial (first character,
  // case-sensitive); any other selector gives 0.
  rtl::SmallInt DiasEntre(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                          const rtl::String& pStTipoDeCalentario) const;
  // As DiasEntre, with a signed actual count and commercial start days kept in February.
  rtl::SmallInt DiasEntreConsol(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                                const rtl::String& pStTipoDeCalentario) const;
  rtl::Word Year(rtl::TDateTime pTDFecha) const;
  rtl::Word Month(rtl::TDateTime pTDFecha) const;
  rtl::Word Day(rtl::TDateTime pTDFecha) const;
  // Month and year boundaries of the date's month or year, with no time of day.
  rtl::TDateTime EneroPrimero(rtl::TDateTime pDTFecha) const;
  rtl::TDateTime DiciembreUltimo(rtl::TDateTime pDTFecha) const;
  rtl::TDateTime PrimerDiaDelMes(rtl::TDateTime pDTFecha) const;
  rtl::TDateTime UltimoDiaDelMes(rtl::TDateTime pDTFecha) const;
  // True when the platform's variant conversion turns the value into a date-time; only the
  // variant conversion error means false, any other failure reaches the caller.
  bool EsFecha(const ole::Variant& pVrFecha) const;
  // The date in the platform's date-time pattern, the pattern taken in lower case.
  rtl::String FormatearFecha(rtl::TDateTime pTDFecha, const rtl::String& pStFormato) const;
  // Spanish month name in upper case: full for pChTipo "C", three letters otherwise; empty
  // for a month outside 1..12.
  rtl::String NombreMes(rtl::SmallInt pSmMes, rtl::Char pChTipo) const;

  // ---- Stopwatches and elapsed time (stopwatch.cpp) ---------------------------------------
  // Stopwatches 1 to 5 share the module-wide table gDtCronometros. Any other number raises an
  // error naming the valid range and touches no slot.

  // "I" starts the stopwatch and returns the start instant; "R" returns the time since its
  // last start (since 30/12/1899 when never started). Any other action raises
  // "Accion inválida para la función Cronometro" and changes no slot.
  rtl::TDateTime Cronometro(rtl::Byte pByCronometro, rtl::Char pChAccion);
  void IniciarCronometro(rtl::Byte pByCronometro);
  rtl::TDateTime GetTiempoCronometro(rtl::Byte pByCronometro);
  // Time of day of pTDTiempo (date dropped) plus the amount of hours ("H"), minutes ("M"),
  // seconds ("S") or milliseconds ("L"); any other unit adds nothing. A result outside the day
  // raises the platform's time-encoding error.
  rtl::TDateTime SumaATiempo(rtl::SmallInt pSmCantidad, rtl::Char pChUnidad, rtl::TDateTime pTDTiempo) const;
  // "<d>D:<h>H:<m>M:<s>S." for the span between the two instants, each part truncated toward
  // zero and negative when the end comes first. Never fails.
  rtl::String TimeEllapsed(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina) const;

  // ---- Numeric rounding and formatting (numbers.cpp) --------------------------------------
  // Widths are part of the results: powers of ten are single precision, some quotients are
  // narrowed to double. Floating-point errors (a zero unit, a power out of single range)
  // reach the caller as the platform's math errors.

  // Multiple of 10^pSmPotenciaDiez, halves up; negative numbers are cut toward zero.
  rtl::Extended RedondearFloat(rtl::Extended pExNumero, rtl::SmallInt pSmPotenciaDiez) const;
  // Multiple of the unit in the given direction; an exact multiple or a negative quotient with
  // a fraction returns unrounded.
  rtl::Extended RedondearValor(rtl::Extended pNumeroARedondear, rtl::Integer pNumeroDeRedondeo,
                               TTipoRedondeo pTipoRedondeo) const;
  // Two decimals, the third decimal rounded first (1.2349 gives 1.24).
  rtl::Extended RedondearVenez(rtl::Extended pExNumero) const;
  // The number rounded to what the pattern shows; raises the platform's conversion error when
  // the formatted text does not read back as a number.
  rtl::Extended FormatearFloat(const rtl::String& pStFormato, rtl::Extended pExNumero) const;
  // Value formatted with the pattern when it is a number, otherwise Default. Never raises for
  // the value.
  rtl::String FormatFloatDef(const rtl::String& Format, const ole::Variant& Value,
                             rtl::Extended Default) const;
  // Shortest text of the number with a point as decimal separator, whatever the locale.
  rtl::String FStFormatearFlotante(rtl::Extended PExValFlot) const;
  // Integral digits, the separator and exactly pSmDecimales fraction digits (a zero fraction is
  // the single digit "0"); a fraction that rounds to a whole unit carries into the integral
  // digits, and a negative number has one leading minus sign.
  rtl::String FormatearNumero(rtl::Extended pExNumero, const rtl::String& pStSeparador,
                              rtl::SmallInt pSmDecimales) const;
  // True when the value converts to a 64-bit float; never raises.
  bool EsNumero(const ole::Variant& pVrNumero) const;
  // The intersection of two ranges, compared as variants; (Null, Null) when they do not meet.
  TArrayVar IntersecRangNum(const ole::Variant& pVrRango1Izq, const ole::Variant& pVrRango1Der,
                            const ole::Variant& pVrRango2Izq, const ole::Variant& pVrRango2Der) const;

  // ---- Text utilities (text.cpp) ----------------------------------------------------------
  // Lengths count UTF-16 code units, with no limit on the text's length.

  // The text brought to pSmLongitud characters: too long, cut keeping the first ("D") or the
  // last ("I") characters; too short, filled with pChRelleno before ("D") or after ("I") it.
  // A side letter other than "D" or "I" where it is needed gives the empty string, and so
  // does a negative length.
  rtl::String CorregirLongitud(rtl::SmallInt pSmLongitud, const rtl::String& pStCadena,
                               rtl::Char pChTruncamiento, rtl::Char pChRelleno,
                               rtl::Char pChJustificacion) const;
  // The pieces between spaces that hold something besides blanks and control characters,
  // each kept untrimmed.
  TArrayPalabras SepararPalabras(const rtl::String& pStFrase) const;

  // ---- Output file names (flags.cpp) ------------------------------------------------------
  // Names go through the platform's path mapping, so the suite's Windows names work.

  // The first free "<folder><name>_<nnn><ext>" for the counter 1, 2, ... (at least three
  // digits): free means missing, or with pBoUseExist also existing but not in use. The bare
  // name is never returned. Raises an error naming the file when 1 to 32767 are all taken.
  rtl::String GenerarSecuenciaArchivo(const rtl::String& pStFileName, bool pBoUseExist) const;
  // pStArchivoError = pStFileName, a random number 0..99 written "00#", ".", pStFileExt: a
  // missing file, or an existing one nobody holds. Raises an error naming the prefix after
  // 1000 draws without such a name.
  void GenerarSecuenciaArchivo(const rtl::String& pStFileName, const rtl::String& pStFileExt,
                               rtl::String& pStArchivoError) const;
  // True when the file exists and cannot be opened for reading and writing exclusively (held
  // open elsewhere, read-only, not writable for this user); false for a missing file.
  bool ArchivoenUso(const rtl::String& pStFileName) const;
};
