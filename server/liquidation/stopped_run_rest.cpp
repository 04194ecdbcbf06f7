#include "server/liquidation/stopped_run_rest.h"

#include <algorithm>
#include <string>

#include "platform/rtl/format.h"
#include "server/liquidation/column_values.h"

namespace server::liquidation {
namespace {

using dac::DataType;
using dac::Value;

// The stopped runs taken up: those of the range above the last run of the company and dates
// that ended in any other way. A run still under way in another session is neither (its results
// carry its own number, so they are liquidated again); one still shown under way in this session
// lost its process, since this run holds the session's claim, and counts as abandoned. PER_EVAL
// is null without evaluation and a position from 0 with it, so -1 compares null to null.
constexpr std::string_view kStoppedRuns =
    "SELECT H.RMT_EJEC FROM BP_HILIQ H WHERE H.COD_EMPR = :COD_EMPR AND H.FEC_INIC = :FEC_INIC"
    " AND H.FEC_FINA = :FEC_FINA AND H.EST_EJEC = 'D' AND H.FEC_PROC = :FEC_PROC"
    " AND COALESCE(H.PER_EVAL, -1) = :PER_EVAL AND H.RMT_EJEC > (SELECT COALESCE(MAX(B.RMT_EJEC), 0)"
    " FROM BP_HILIQ B WHERE B.COD_EMPR = :COD_EMPR AND B.FEC_INIC = :FEC_INIC AND B.FEC_FINA = :FEC_FINA"
    " AND NOT (B.EST_EJEC = 'D' AND B.FEC_PROC = :FEC_PROC AND COALESCE(B.PER_EVAL, -1) = :PER_EVAL)"
    " AND NOT (B.EST_EJEC = 'P' AND B.RMT_IPRO <> :RMT_IPRO))";

std::string NewestStoppedRun() { return "SELECT MAX(RMT_EJEC) FROM (" + std::string(kStoppedRuns) + ") S"; }

// Results carry the range of the run that wrote them, so the run's number alone picks them.
std::string DoneEmployees() {
  return "SELECT L.COD_EMPL FROM BP_LIQIN L WHERE L.RMT_EJEC IN (" + std::string(kStoppedRuns) +
         ") AND L.COD_EMPR = :COD_EMPR AND L.FEC_INIC = :FEC_INIC AND L.FEC_FINA = :FEC_FINA";
}

void BindRange(dac::Statement& statement, const RunInput& run) {
  statement.bind("COD_EMPR", DataType::SmallInt, Value::integer(run.company));
  statement.bind("RMT_IPRO", DataType::Integer, Value::integer(run.session_id));
  statement.bind("FEC_PROC", DataType::Date, Value::date(run.process_date));
  statement.bind("FEC_INIC", DataType::Date, Value::date(run.period_start));
  statement.bind("FEC_FINA", DataType::Date, Value::date(run.period_end));
  statement.bind("PER_EVAL", DataType::Integer, Value::integer(run.evaluation ? run.period_position : -1));
}

}  // namespace

StoppedRunRest ReadStoppedRunRest(dac::Connection& db, const RunInput& run) {
  StoppedRunRest rest;
  {
    const auto newest = db.prepare(NewestStoppedRun());
    BindRange(*newest, run);
    if (newest->step() != dac::StepResult::Row || newest->value(0).is_null()) return rest;
    rest.stopped_run = static_cast<rtl::Integer>(IntegerOf(newest->value(0)));
  }
  const auto done = db.prepare(DoneEmployees());
  done->stream_rows();
  BindRange(*done, run);
  while (done->step() == dac::StepResult::Row) rest.done.push_back(NumberOf(done->value(0)));
  std::sort(rest.done.begin(), rest.done.end());
  return rest;
}

rtl::String TakenUpDescription(rtl::Integer stopped_run, rtl::Integer already_liquidated) {
  return rtl::Format(u" (continúa la liquidación detenida %d: %d empleados ya liquidados no se repiten)",
                     {stopped_run, already_liquidated});
}

}  // namespace server::liquidation
