#include "server/liquidation/run_history.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/column_values.h"

namespace server::liquidation {
namespace {

using dac::DataType;
using dac::Value;

constexpr std::string_view kAbandonEarlier =
    "UPDATE BP_HILIQ SET EST_EJEC = 'A', HOR_FINA = :AHORA WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = "
    ":RMT_IPRO AND EST_EJEC = 'P'";

constexpr std::string_view kStart =
    "INSERT INTO BP_HILIQ (COD_EMPR, RMT_IPRO, COD_USUA, FEC_PROC, FEC_INIC, FEC_FINA, PER_EVAL, HOR_INIC, "
    "HOR_FINA, HOR_VIVO, EST_EJEC, NUM_LIST, RMT_CONT) VALUES (:COD_EMPR, :RMT_IPRO, :COD_USUA, :FEC_PROC, "
    ":FEC_INIC, :FEC_FINA, :PER_EVAL, :AHORA, NULL, :AHORA, 'P', :NUM_LIST, :RMT_CONT) RETURNING RMT_EJEC";

constexpr std::string_view kWrite =
    "UPDATE BP_HILIQ SET EST_EJEC = :EST_EJEC, NUM_PROC = :NUM_PROC, NUM_LIQU = :NUM_LIQU, NUM_ERRO = "
    ":NUM_ERRO, PUN_LIQU = :PUN_LIQU, HOR_VIVO = :AHORA, HOR_FINA = CASE WHEN :EST_EJEC = 'P' THEN NULL ELSE "
    ":AHORA END, USU_DETE = :USU_DETE WHERE RMT_EJEC = :RMT_EJEC";

constexpr std::string_view kAbandon =
    "UPDATE BP_HILIQ SET EST_EJEC = 'A', HOR_FINA = :AHORA WHERE RMT_EJEC = :RMT_EJEC AND EST_EJEC = 'P'";

void RunToEnd(dac::Statement& statement) {
  while (statement.step() == dac::StepResult::Row) {
  }
  statement.reset();
}

Value UserOf(const RunInput& run) { return Value::text(rtl::ToUtf8(rtl::TrimRight(run.user))); }

}  // namespace

RunHistory::RunHistory(dac::Connection& db, const RunInput& run) : db_(db), run_(run) {}

RunHistory::~RunHistory() {
  if (ended_) return;
  try {
    db_.rollback();
    const auto abandon = db_.prepare(kAbandon);
    abandon->bind("RMT_EJEC", DataType::Integer, Value::integer(id_));
    abandon->bind("AHORA", DataType::DateTime, Value::timestamp(rtl::Now()));
    RunToEnd(*abandon);
  } catch (...) {
    // A lost connection: the row's last sign of life ages, and it reads as abandoned.
  }
}

void RunHistory::Start(rtl::Integer listed, rtl::Integer continues) {
  const auto now = Value::timestamp(rtl::Now());
  const auto earlier = db_.prepare(kAbandonEarlier);
  earlier->bind("COD_EMPR", DataType::SmallInt, Value::integer(run_.company));
  earlier->bind("RMT_IPRO", DataType::Integer, Value::integer(run_.session_id));
  earlier->bind("AHORA", DataType::DateTime, now);
  RunToEnd(*earlier);

  const auto start = db_.prepare(kStart);
  start->bind("COD_EMPR", DataType::SmallInt, Value::integer(run_.company));
  start->bind("RMT_IPRO", DataType::Integer, Value::integer(run_.session_id));
  start->bind("COD_USUA", DataType::String, UserOf(run_));
  start->bind("FEC_PROC", DataType::Date, Value::date(run_.process_date));
  start->bind("FEC_INIC", DataType::Date, Value::date(run_.period_start));
  start->bind("FEC_FINA", DataType::Date, Value::date(run_.period_end));
  start->bind("PER_EVAL", DataType::Integer,
              run_.evaluation ? Value::integer(run_.period_position) : Value::null());
  start->bind("AHORA", DataType::DateTime, now);
  start->bind("NUM_LIST", DataType::Integer, Value::integer(listed));
  start->bind("RMT_CONT", DataType::Integer, continues != 0 ? Value::integer(continues) : Value::null());
  if (start->step() == dac::StepResult::Row) id_ = static_cast<rtl::Integer>(IntegerOf(start->value(0)));
  RunToEnd(*start);
  ended_ = false;
}

void RunHistory::Write(char state, const Totals& totals, bool stopped_by_user) {
  const auto write = db_.prepare(kWrite);
  write->bind("RMT_EJEC", DataType::Integer, Value::integer(id_));
  write->bind("EST_EJEC", DataType::FixedChar, Value::text(std::string(1, state)));
  write->bind("NUM_PROC", DataType::Integer, Value::integer(totals.processed));
  write->bind("NUM_LIQU", DataType::Integer, Value::integer(totals.liquidated));
  write->bind("NUM_ERRO", DataType::Integer, Value::integer(totals.errors));
  write->bind("PUN_LIQU", DataType::Bcd, Value::real(static_cast<double>(totals.cents) / 100.0));
  write->bind("AHORA", DataType::DateTime, Value::timestamp(rtl::Now()));
  write->bind("USU_DETE", DataType::String, stopped_by_user ? UserOf(run_) : Value::null());
  RunToEnd(*write);
}

void RunHistory::Report(const Totals& totals) { Write('P', totals, false); }

void RunHistory::End(Outcome outcome, const Totals& totals) {
  const char state = outcome == Outcome::Ended ? 'T' : outcome == Outcome::EndedWithErrors ? 'E' : 'D';
  Write(state, totals, outcome == Outcome::Stopped);
  ended_ = true;
}

}  // namespace server::liquidation
