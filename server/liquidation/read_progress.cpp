// Progreso: the state of a run as its BP_EJLIQ row keeps it, so any server process answers; a
// run whose process died reads as ended, and its rows are ended for every other reader too.
#include "server/liquidation/column_values.h"
#include "server/liquidation/run_claim.h"
#include "server/liquidation_api.h"

namespace server {

ProgressState ReadProgress(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  auto query = db.prepare(
      "SELECT EST_EJEC, NUM_TOTA, NUM_PROC FROM BP_EJLIQ WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = "
      ":RMT_IPRO");
  query->bind("COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(company));
  query->bind("RMT_IPRO", dac::DataType::Integer, dac::Value::integer(session));
  ProgressState progress;
  if (query->step() != dac::StepResult::Row) return progress;
  progress.state = liquidation::TextOf(query->value(0)) == u"P" ? RunState::Running : RunState::Ended;
  progress.total = static_cast<rtl::Integer>(liquidation::IntegerOf(query->value(1)));
  progress.processed = static_cast<rtl::Integer>(liquidation::IntegerOf(query->value(2)));
  query.reset();
  if (progress.state == RunState::Running && liquidation::EndAbandonedRun(db, company, session))
    progress.state = RunState::Ended;
  return progress;
}

}  // namespace server
