#pragma once
// The evaluation periods of a year: how many periods the year has and which one is chosen give
// the period's date range and its label ("Periodo del 01/Ene/2025 al 30/Jun/2025").
#include <optional>

#include "platform/rtl/types.h"

struct TPeriodoEvaluacion {
  rtl::TDateTime FecInic;  // first day of the period
  rtl::TDateTime FecFina;  // last day of the period
  rtl::String Etiqueta;
};

// The period at position pInPosicion (from 0) of a year of pInNroPeri equal periods that start
// on 1 January: 1, 2, 3, 4, 6 or 12 periods. Any other count or position has no period.
std::optional<TPeriodoEvaluacion> PeriodoEvaluacion(rtl::Integer pInNroPeri, rtl::Integer pInPosicion,
                                                    rtl::Integer pInAno);
