#include "server/liquidation/employee_outcome.h"

#include <cmath>

#include "platform/rtl/datetime_format.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"

namespace server::liquidation {
namespace {

rtl::String DayText(rtl::TDateTime day) { return rtl::FormatDateTime(u"dd/mm/yyyy", day); }

// `name_of` is called only for a skipped employee: most are liquidated, and their names are
// needed nowhere.
template <class NameOf>
EmployeeOutcome Liquidate(double code, const NameOf& name_of, const EmployeeFacts& facts,
                          const RunRange& range) {
  if (!facts.exists)
    return {std::nullopt, rtl::Format(u"El empleado %s no existe en la empresa.", {name_of()})};
  if (!facts.active)
    return {std::nullopt, rtl::Format(u"El empleado %s no está activo; no se liquida.", {name_of()})};
  if (facts.valued_awards <= 0) {
    const rtl::String start = DayText(range.start), end = DayText(range.end);
    return {std::nullopt,
            rtl::Format(u"El empleado %s no tiene insignias con puntos asignadas entre el %s y el %s.",
                        {name_of(), start, end})};
  }
  if (range.evaluation && !facts.score) {
    const auto& period = *range.evaluation;
    return {std::nullopt,
            rtl::Format(u"El empleado %s no tiene evaluación de desempeño del año %d, meta %d, periodo %d.",
                        {name_of(), period.year, period.goal, period.period})};
  }
  LiquidationRow row;
  row.employee = code;
  row.awards = facts.awards;
  row.points = facts.points;
  if (range.evaluation) row.score = facts.score;
  row.cents = LiquidatedCents(row.points, row.score);
  return {row, {}};
}

}  // namespace

rtl::String EmployeeName(const EmployeeRow& employee) {
  return rtl::Trim(rtl::Trim(employee.names) + u" " + rtl::Trim(employee.surnames));
}

std::int64_t LiquidatedCents(std::int64_t points, std::optional<double> score) {
  if (!score) return points * 100;
  // Hundredths of a point times hundredths of the score, so the rounding happens once.
  const std::int64_t product = points * std::llround(*score * 100);
  return product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
}

EmployeeOutcome LiquidateEmployee(const EmployeeRow& employee, const EmployeeFacts& facts,
                                  const RunRange& range) {
  return Liquidate(
      employee.code, [&] { return EmployeeName(employee); }, facts, range);
}

EmployeeOutcome LiquidateEmployee(const EmployeeList& employees, std::size_t index,
                                  const EmployeeFacts& facts, const RunRange& range) {
  return Liquidate(
      employees.code(index), [&] { return EmployeeName(employees.Row(index)); }, facts, range);
}

}  // namespace server::liquidation
