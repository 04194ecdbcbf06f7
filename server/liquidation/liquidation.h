#pragma once
// The insignia liquidation as the server runs it (RunLiquidation, ReadProgress of
// server/liquidation_api.h), and the tables it reads and writes.
//
// What the tables mean here:
//   BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA): ACT_ESTA 'A' is an active
//     employee, 'I' one who left; only active employees are liquidated.
//   BP_INSIG (COD_EMPR, COD_INSI, NOM_INSI, PUN_INSI): the points an insignia is worth; an
//     insignia is valued when PUN_INSI > 0.
//   BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG): one insignia awarded to one
//     employee on FEC_ASIG. A run counts the awards whose FEC_ASIG lies in its range (both ends
//     included) and adds up their points.
//   ED_EVALU (COD_EMPR, ANO_OMET, RMT_OMET, PER_IODO, TRI_MEST, COD_EMPL, PUN_EVAL): the score,
//     0 to 100, of an employee in one evaluation period of a goal and year. With the evaluation
//     option the run takes the year of the process date, the goal of element 10 and the period
//     at element 6's position among the goal's periods in ascending PER_IODO order (the order
//     the form lists them in), and multiplies the points by PUN_EVAL / 100.
//   BP_LIQIN (COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU,
//     FEC_LIQU, RMT_IPRO, COD_USUA): one employee's result for one range. NUM_INSI counts the
//     awards, PUN_TOTA adds their points, PUN_LIQU is PUN_TOTA times the score / 100 rounded
//     half up to cents (PUN_TOTA itself without evaluation). A rerun of the same company,
//     employee and range replaces the row.
//   BP_EJLIQ (COD_EMPR, RMT_IPRO, ...): the run of one company and session, its state and
//     counters, which Progreso reads.
//   GN_RGPRO: the run's registry row (COD_PROG "ZInsCalc", RMT_IPRO the session), GN_LOGPR its
//     log header and GN_DLOGE its error entries, one row per entry, code = the employee.
//
// An employee who is inactive, lacks a needed evaluation or has no valued insignia in the range
// is logged and skipped; so is one whose result cannot be written, without undoing any other.
#include "platform/rtl/types.h"

namespace server::liquidation {

// Program code of the run's registry and log rows.
inline constexpr rtl::StringView kProgramCode = u"ZInsCalc";

// Thread number of the run's log entries: a run writes from one thread.
inline constexpr rtl::Integer kLogThread = 1;

// The registry row and the run's counters are written at most this often (and at the end).
inline constexpr double kRegistryIntervalSeconds = 0.25;

}  // namespace server::liquidation
