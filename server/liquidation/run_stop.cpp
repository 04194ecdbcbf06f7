#include "server/liquidation/run_stop.h"

#include "platform/rtl/utf.h"
#include "server/liquidation/column_values.h"
#include "server/liquidation/liquidation.h"
#include "server/liquidation/run_claim.h"

namespace server {
namespace {

using liquidation::IntegerOf;
using liquidation::kProgramCode;

using dac::DataType;
using dac::Value;

// Only a registry row the live run wrote itself (not one an earlier run left) takes the mark:
// the run replaces its registry row when it starts working, and would drop a mark put there
// before.
constexpr std::string_view kMark =
    "UPDATE GN_RGPRO SET RES_RGPR = 'D' WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = :RMT_IPRO"
    " AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:COD_PROG)) AND EXISTS (SELECT 1 FROM BP_EJLIQ E"
    " WHERE E.COD_EMPR = GN_RGPRO.COD_EMPR AND E.RMT_IPRO = GN_RGPRO.RMT_IPRO AND E.EST_EJEC = 'P'"
    " AND E.FEC_INIC <= GN_RGPRO.FEC_RGPR)";

constexpr std::string_view kAsked =
    "SELECT COUNT(*) FROM GN_RGPRO WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = :RMT_IPRO"
    " AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:COD_PROG)) AND RES_RGPR = 'D'";

void BindRun(dac::Statement& statement, rtl::SmallInt company, rtl::Integer session) {
  statement.bind("COD_EMPR", DataType::SmallInt, Value::integer(company));
  statement.bind("RMT_IPRO", DataType::Integer, Value::integer(session));
}

std::int64_t Count(dac::Statement& statement) {
  return statement.step() == dac::StepResult::Row ? IntegerOf(statement.value(0)) : 0;
}

}  // namespace

StopRequest RequestRunStop(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  // A run whose process died would never look at the mark; one that still lists its employees
  // has no registry row of its own to take it yet.
  if (!liquidation::RunClaimHeld(db, company, session)) return StopRequest::NoRun;
  const auto mark = db.prepare(kMark);
  BindRun(*mark, company, session);
  mark->bind("COD_PROG", DataType::String, Value::text(rtl::ToUtf8(kProgramCode)));
  while (mark->step() == dac::StepResult::Row) {
  }
  return mark->rows_affected() > 0 ? StopRequest::Asked : StopRequest::NotWorkingYet;
}

namespace liquidation {

bool RunStopAsked(dac::Connection& db, const RunInput& run) {
  const auto asked = db.prepare(kAsked);
  BindRun(*asked, run.company, run.session_id);
  asked->bind("COD_PROG", DataType::String, Value::text(rtl::ToUtf8(kProgramCode)));
  return Count(*asked) > 0;
}

}  // namespace liquidation
}  // namespace server
