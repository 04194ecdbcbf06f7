/*
 * Looks up a period's months by period count and position in a fixed table and builds its first
 * day, last day and label from them. A year outside 1 to 9999 or a pair without a row gives
 * nullopt, and so does position -1, a combo box with nothing selected.
 */
#include "process/PeriodTable.h"

#include <array>

#include "platform/rtl/datetime.h"
#include "platform/rtl/numbers.h"

namespace {

// One row per period: the year's period count, its position and its first and last month.
struct TFilaPeriodo {
  int NroPeri;
  int Posicion;
  int MesInic;
  int MesFina;
};

// The rows of one count cover the year without gap or overlap; 1 + 2 + 3 + 4 + 6 + 12 makes 28.
constexpr std::array<TFilaPeriodo, 28> kPeriodos{{
    {1, 0, 1, 12}, {2, 0, 1, 6},    {2, 1, 7, 12},    {3, 0, 1, 4},     {3, 1, 5, 8},  {3, 2, 9, 12},
    {4, 0, 1, 3},  {4, 1, 4, 6},    {4, 2, 7, 9},     {4, 3, 10, 12},   {6, 0, 1, 2},  {6, 1, 3, 4},
    {6, 2, 5, 6},  {6, 3, 7, 8},    {6, 4, 9, 10},    {6, 5, 11, 12},   {12, 0, 1, 1}, {12, 1, 2, 2},
    {12, 2, 3, 3}, {12, 3, 4, 4},   {12, 4, 5, 5},    {12, 5, 6, 6},    {12, 6, 7, 7}, {12, 7, 8, 8},
    {12, 8, 9, 9}, {12, 9, 10, 10}, {12, 10, 11, 11}, {12, 11, 12, 12},
}};

constexpr std::array<const rtl::Char*, 12> kMeses{u"Ene", u"Feb", u"Mar", u"Abr", u"May", u"Jun",
                                                  u"Jul", u"Ago", u"Sep", u"Oct", u"Nov", u"Dic"};

rtl::String DosDigitos(int valor) { return (valor < 10 ? u"0" : u"") + rtl::IntToStr(valor); }

}  // namespace

std::optional<TPeriodoEvaluacion> PeriodoEvaluacion(rtl::Integer pInNroPeri, rtl::Integer pInPosicion,
                                                    rtl::Integer pInAno) {
  if (pInAno < 1 || pInAno > 9999) return std::nullopt;
  for (const TFilaPeriodo& fila : kPeriodos) {
    if (fila.NroPeri != pInNroPeri || fila.Posicion != pInPosicion) continue;
    const auto ano = static_cast<rtl::Word>(pInAno);
    // The calendar gives the last day, so leap years need no row of their own: 12 periods,
    // position 1 and year 2024 give month 2, day 29 and "Periodo del 01/Feb/2024 al 29/Feb/2024".
    const rtl::Word ultimoDia = rtl::DaysInAMonth(ano, static_cast<rtl::Word>(fila.MesFina));
    const rtl::String textoAno = rtl::IntToStr(pInAno);
    return TPeriodoEvaluacion{
        rtl::EncodeDate(ano, static_cast<rtl::Word>(fila.MesInic), 1),
        rtl::EncodeDate(ano, static_cast<rtl::Word>(fila.MesFina), ultimoDia),
        u"Periodo del 01/" + rtl::String(kMeses[fila.MesInic - 1]) + u"/" + textoAno + u" al " +
            DosDigitos(ultimoDia) + u"/" + kMeses[fila.MesFina - 1] + u"/" + textoAno,
    };
  }
  return std::nullopt;
}
