#pragma once
// The liquidation of one employee from what the run read about them: either the result row or
// the reason the employee is skipped. No database work happens here.
#include <cstdint>
#include <optional>

#include "platform/rtl/types.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

// What the run knows about one employee before liquidating them.
struct EmployeeFacts {
  bool exists = false;             // in BI_EMPLE of the company
  bool active = false;             // ACT_ESTA 'A'
  std::int64_t awards = 0;         // BP_ASINS rows in the range
  std::int64_t valued_awards = 0;  // of those, the ones whose insignia has points
  std::int64_t points = 0;         // the points of those awards
  std::optional<double> score;     // PUN_EVAL in the run's period; none without a row
};

// The evaluation period a run applies: the year, the goal (RMT_OMET) and PER_IODO.
struct EvaluationPeriod {
  rtl::Integer year = 0;
  rtl::Integer goal = 0;
  rtl::Integer period = 0;
};

// The range of a run and, with the evaluation option, its period.
struct RunRange {
  rtl::TDateTime start = 0;
  rtl::TDateTime end = 0;
  std::optional<EvaluationPeriod> evaluation;
};

// One BP_LIQIN row before it is written.
struct LiquidationRow {
  double employee = 0;
  std::int64_t awards = 0;
  std::int64_t points = 0;
  std::optional<double> score;  // written as PUN_EVAL; none without the evaluation option
  std::int64_t cents = 0;       // PUN_LIQU in hundredths
};

// Exactly one of the two is set.
struct EmployeeOutcome {
  std::optional<LiquidationRow> row;
  rtl::String error;  // the log message when the employee is skipped
};

// The checks in this order: known and active, at least one valued award, a score when the range
// has an evaluation period. The first that fails gives the error.
EmployeeOutcome LiquidateEmployee(const EmployeeRow& employee, const EmployeeFacts& facts,
                                  const RunRange& range);
// The same for the employee at `index` of a run's list, whose texts are decoded only for a
// message.
EmployeeOutcome LiquidateEmployee(const EmployeeList& employees, std::size_t index,
                                  const EmployeeFacts& facts, const RunRange& range);

// points x score / 100 in hundredths, rounded half away from zero; points x 100 without a
// score. The score counts to two decimals, as PUN_EVAL keeps it.
std::int64_t LiquidatedCents(std::int64_t points, std::optional<double> score);

// Names and surnames joined by one blank, without outer blanks: how logs and the registry name
// an employee.
rtl::String EmployeeName(const EmployeeRow& employee);

}  // namespace server::liquidation
