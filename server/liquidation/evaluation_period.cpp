/*
 * Turns a position in a list of evaluation periods into the period's number by running the list's
 * query and counting rows up to that position.
 */
#include "server/liquidation/evaluation_period.h"

#include "server/liquidation/column_values.h"

namespace server::liquidation {
namespace {

// The form's own statement for the period list, so positions mean the same on both sides.
constexpr std::string_view kPeriods =
    "SELECT DISTINCT PER_IODO, TRI_MEST FROM ED_EVALU WHERE COD_EMPR = :P_COD_EMPR AND ANO_OMET = "
    ":P_ANO_OMET "
    "AND RMT_OMET = :P_RMT_OMET ORDER BY 1";

}  // namespace

std::optional<rtl::Integer> PeriodAtPosition(dac::Connection& db, rtl::SmallInt company, rtl::Integer year,
                                             rtl::Integer goal, rtl::Integer position) {
  if (position < 0) return std::nullopt;
  const auto query = db.prepare(kPeriods);
  query->bind("P_COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(company));
  query->bind("P_ANO_OMET", dac::DataType::Integer, dac::Value::integer(year));
  query->bind("P_RMT_OMET", dac::DataType::Integer, dac::Value::integer(goal));
  // With periods 1, 2 and 4, position 2 gives 4 and position 3 runs off the end, giving none. Rows
  // are distinct by PER_IODO and TRI_MEST together, so a period with two TRI_MEST values takes two
  // positions.
  for (rtl::Integer row = 0; query->step() == dac::StepResult::Row; ++row)
    if (row == position) return static_cast<rtl::Integer>(IntegerOf(query->value(0)));
  return std::nullopt;
}

}  // namespace server::liquidation
