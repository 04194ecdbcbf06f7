#include "server/liquidation/run_claim.h"

#include <cstdint>

#include "platform/dac/name_compare.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/column_values.h"
#include "server/liquidation/liquidation.h"
#include "server/liquidation/run_database.h"

namespace server::liquidation {
namespace {

using dac::DataType;
using dac::Value;

// Advisory lock keys of liquidation runs: a tag, then the company and the session, so no other
// user of advisory locks on the same database meets them by chance.
constexpr std::int64_t kLockTag = 0x4C51;  // "LQ"

// The tag takes the top 16 bits, the company the next 16 and the session the low 32: company 2 and
// session 5 give 0x4C51000200000005. Without the unsigned casts a session of -1 would sign-extend
// and overwrite tag and company with ones.
std::int64_t LockKey(rtl::SmallInt company, rtl::Integer session) {
  return (kLockTag << 48) | (static_cast<std::int64_t>(static_cast<std::uint16_t>(company)) << 32) |
         static_cast<std::int64_t>(static_cast<std::uint32_t>(session));
}

constexpr std::string_view kRunState =
    "SELECT EST_EJEC, FEC_VIVO FROM BP_EJLIQ WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = :RMT_IPRO";

// Relies on a unique key over company and session: when the pair already has a row, the insert
// turns into a restart of it, clearing the last run's counters and end time.
constexpr std::string_view kStartRun =
    "INSERT INTO BP_EJLIQ (COD_EMPR, RMT_IPRO, COD_USUA, EST_EJEC, NUM_TOTA, NUM_PROC, NUM_ERRO, FEC_INIC, "
    "FEC_FINA, FEC_VIVO) VALUES (:COD_EMPR, :RMT_IPRO, :COD_USUA, 'P', :NUM_TOTA, 0, 0, :AHORA, NULL, "
    ":AHORA) "
    "ON CONFLICT (COD_EMPR, RMT_IPRO) DO UPDATE SET COD_USUA = excluded.COD_USUA, EST_EJEC = 'P', "
    "NUM_TOTA = excluded.NUM_TOTA, NUM_PROC = 0, NUM_ERRO = 0, FEC_INIC = excluded.FEC_INIC, FEC_FINA = "
    "NULL, "
    "FEC_VIVO = excluded.FEC_VIVO";

// Each report moves FEC_VIVO, the time ClaimedByLiveRun measures from.
constexpr std::string_view kReport =
    "UPDATE BP_EJLIQ SET EST_EJEC = :EST_EJEC, NUM_TOTA = :NUM_TOTA, NUM_PROC = :NUM_PROC, NUM_ERRO = "
    ":NUM_ERRO, "
    "FEC_VIVO = :AHORA, FEC_FINA = CASE WHEN :EST_EJEC = 'T' THEN :AHORA ELSE NULL END "
    "WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = :RMT_IPRO";

// Ends a run that an error cut short; its counters stay as last reported.
constexpr std::string_view kCutShort =
    "UPDATE BP_EJLIQ SET EST_EJEC = 'T', FEC_FINA = :AHORA WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = "
    ":RMT_IPRO";

bool IsPostgres(const dac::Connection& db) { return dac::SameName(db.driver_id(), "PG"); }

// The reset lets a kept statement such as report_ be bound and run again.
void RunToEnd(dac::Statement& statement) {
  while (statement.step() == dac::StepResult::Row) {
  }
  statement.reset();
}

// True when the SQLite claim of the company and session belongs to a live run.
bool ClaimedByLiveRun(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  const auto query = db.prepare(kRunState);
  query->bind("COD_EMPR", DataType::SmallInt, Value::integer(company));
  query->bind("RMT_IPRO", DataType::Integer, Value::integer(session));
  if (query->step() != dac::StepResult::Row) return false;
  if (TextOf(query->value(0)) != u"P") return false;
  const Value alive = query->value(1);
  if (alive.kind() != Value::Kind::Timestamp) return false;
  // The difference is in days: 0.0005 becomes 43.2 seconds, a live run; 0.001 becomes 86.4, an
  // abandoned one.
  const double silent_seconds = (rtl::Now() - alive.as_timestamp()) * 86400.0;
  return silent_seconds < RunClaim::kAbandonedAfterSeconds;
}

// On PostgreSQL: a run holds its advisory lock, which pg_locks shows to every session.
bool AdvisoryLockHeld(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  const auto key = LockKey(company, session);
  const auto query = db.prepare(
      "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND objsubid = 1 "
      "AND classid::bigint = :ALTO AND objid::bigint = :BAJO");
  query->bind("ALTO", DataType::LargeInt,
              Value::integer(static_cast<std::int64_t>(static_cast<std::uint64_t>(key) >> 32)));
  query->bind("BAJO", DataType::LargeInt, Value::integer(key & 0xFFFFFFFF));
  query->step();
  return query->value(0).as_integer() > 0;
}

bool SqliteRunIsLive(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  switch (ClaimLockFile::Peek(rtl::ToUtf8(SqliteFile(db)), company, session)) {
    case ClaimLockFile::Mark::Held:
      return true;
    case ClaimLockFile::Mark::LeftBehind:
      return false;
    case ClaimLockFile::Mark::None:
      break;
  }
  return ClaimedByLiveRun(db, company, session);
}

bool RowRunning(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  const auto query = db.prepare(kRunState);
  query->bind("COD_EMPR", DataType::SmallInt, Value::integer(company));
  query->bind("RMT_IPRO", DataType::Integer, Value::integer(session));
  return query->step() == dac::StepResult::Row && TextOf(query->value(0)) == u"P";
}

void EndRows(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  const Value now = Value::timestamp(rtl::Now());
  auto run = [&](std::string_view sql) {
    const auto st = db.prepare(sql);
    st->bind("COD_EMPR", DataType::SmallInt, Value::integer(company));
    st->bind("SESION", DataType::Integer, Value::integer(session));
    st->bind("AHORA", DataType::DateTime, now);
    for (const auto& name : st->param_names()) {
      if (dac::SameName(name, "COD_PROG"))
        st->bind(name, DataType::String, Value::text(rtl::ToUtf8(kProgramCode)));
      if (dac::SameName(name, "DES_RGPR"))
        st->bind(name, DataType::String, Value::text(rtl::ToUtf8(kAbandonedDescription)));
    }
    RunToEnd(*st);
  };
  run("UPDATE BP_EJLIQ SET EST_EJEC = 'T', FEC_FINA = :AHORA WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = "
      ":SESION "
      "AND EST_EJEC = 'P'");
  run("UPDATE GN_RGPRO SET DES_RGPR = :DES_RGPR, FEC_RGPR = :AHORA WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = "
      ":SESION AND UPPER(RTRIM(COD_PROG)) = UPPER(:COD_PROG)");
  run("UPDATE GN_LOGPR SET FEC_FINA = :AHORA WHERE COD_EMPR = :COD_EMPR AND RMT_LOGP = :SESION AND "
      "UPPER(RTRIM(COD_PROG)) = UPPER(:COD_PROG) AND FEC_FINA IS NULL");
  run("UPDATE BP_HILIQ SET EST_EJEC = 'A', HOR_FINA = :AHORA WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = "
      ":SESION "
      "AND EST_EJEC = 'P'");
}

bool ClaimHeld(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  return IsPostgres(db) ? AdvisoryLockHeld(db, company, session) : SqliteRunIsLive(db, company, session);
}

}  // namespace

bool RunUnderWay(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  return RowRunning(db, company, session) && ClaimHeld(db, company, session);
}

bool RunClaimHeld(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  return ClaimHeld(db, company, session);
}

bool EndAbandonedRun(dac::Connection& db, rtl::SmallInt company, rtl::Integer session) {
  if (!RowRunning(db, company, session) || ClaimHeld(db, company, session)) return false;
  // Looked at again under the lock a new run would take, so a run that starts meanwhile is
  // never ended by mistake.
  db.begin(IsPostgres(db) ? dac::TxMode::Default : dac::TxMode::Immediate);
  try {
    bool dead = false;
    if (IsPostgres(db)) {
      const auto lock = db.prepare("SELECT pg_try_advisory_xact_lock(:CLAVE)");
      lock->bind("CLAVE", DataType::LargeInt, Value::integer(LockKey(company, session)));
      dead = lock->step() == dac::StepResult::Row && lock->value(0).as_boolean();
    } else {
      dead = !SqliteRunIsLive(db, company, session);
    }
    dead = dead && RowRunning(db, company, session);
    if (dead) EndRows(db, company, session);
    db.commit();
    return dead;
  } catch (...) {
    db.rollback();
    throw;
  }
}

rtl::String RunInProgressMessage(rtl::SmallInt company, rtl::Integer session) {
  return rtl::Format(u"Ya hay una liquidación en curso para la empresa %d y la sesión %d",
                     {company, session});
}

RunClaim::RunClaim(dac::Connection& db, const RunInput& run)
    : db_(db), company_(run.company), session_(run.session_id), user_(rtl::TrimRight(run.user)) {}

std::unique_ptr<RunClaim> RunClaim::TryClaim(dac::Connection& db, const RunInput& run) {
  std::unique_ptr<RunClaim> claim(new RunClaim(db, run));
  if (IsPostgres(db)) {
    // The lock is the claim; the row shows the run once it starts working.
    const auto lock = db.prepare("SELECT pg_try_advisory_lock(:CLAVE)");
    lock->bind("CLAVE", DataType::LargeInt, Value::integer(LockKey(run.company, run.session_id)));
    if (lock->step() != dac::StepResult::Row || !lock->value(0).as_boolean()) return nullptr;
    claim->advisory_lock_ = true;
    claim->ended_ = false;
    return claim;
  }
  // Taking the write lock before looking keeps two claimants from both finding the row free.
  db.begin(dac::TxMode::Immediate);
  try {
    auto mark = ClaimLockFile::TryAcquire(rtl::ToUtf8(SqliteFile(db)), run.company, run.session_id);
    // A held file refuses and a left-behind one accepts, whatever the row says; the other two
    // outcomes ask the row. So a row in state 'P' reported 10 seconds ago is taken over if its
    // file was left behind, but refused if there was none.
    const bool live = mark.outcome == ClaimLockFile::Outcome::HeldByLiveRun ||
                      (mark.outcome != ClaimLockFile::Outcome::TakenFromDeadRun &&
                       ClaimedByLiveRun(db, run.company, run.session_id));
    if (live) {
      db.rollback();
      return nullptr;
    }
    claim->lock_file_ = std::move(mark.lock);
    claim->Start(0);
    db.commit();
  } catch (...) {
    db.rollback();
    throw;
  }
  // Cleared after the commit: if a step above throws, or the claim is refused, the destructor must
  // not close a row that belongs to another run.
  claim->ended_ = false;
  return claim;
}

void RunClaim::Start(rtl::Integer total) {
  const auto start = db_.prepare(kStartRun);
  start->bind("COD_EMPR", DataType::SmallInt, Value::integer(company_));
  start->bind("RMT_IPRO", DataType::Integer, Value::integer(session_));
  start->bind("COD_USUA", DataType::String, Value::text(rtl::ToUtf8(user_)));
  start->bind("NUM_TOTA", DataType::Integer, Value::integer(total));
  start->bind("AHORA", DataType::DateTime, Value::timestamp(rtl::Now()));
  RunToEnd(*start);
}

void RunClaim::Write(char state, rtl::Integer total, rtl::Integer processed, rtl::Integer errors) {
  // Company and session are bound on the first call alone and must outlive the reset in RunToEnd.
  // Being an UPDATE, it needs the row that Start puts there.
  if (!report_) {
    report_ = db_.prepare(kReport);
    report_->bind("COD_EMPR", DataType::SmallInt, Value::integer(company_));
    report_->bind("RMT_IPRO", DataType::Integer, Value::integer(session_));
  }
  report_->bind("EST_EJEC", DataType::FixedChar, Value::text(std::string(1, state)));
  report_->bind("NUM_TOTA", DataType::Integer, Value::integer(total));
  report_->bind("NUM_PROC", DataType::Integer, Value::integer(processed));
  report_->bind("NUM_ERRO", DataType::Integer, Value::integer(errors));
  report_->bind("AHORA", DataType::DateTime, Value::timestamp(rtl::Now()));
  RunToEnd(*report_);
}

void RunClaim::Report(rtl::Integer total, rtl::Integer processed, rtl::Integer errors) {
  Write('P', total, processed, errors);
}

void RunClaim::End(rtl::Integer total, rtl::Integer processed, rtl::Integer errors) {
  Write('T', total, processed, errors);
  ended_ = true;
}

// May be called twice: the first call empties the pointer and clears the flag, so the destructor's
// call then does nothing.
void RunClaim::Release() noexcept {
  lock_file_.reset();
  if (!advisory_lock_) return;
  advisory_lock_ = false;
  try {
    const auto unlock = db_.prepare("SELECT pg_advisory_unlock(:CLAVE)");
    unlock->bind("CLAVE", DataType::LargeInt, Value::integer(LockKey(company_, session_)));
    RunToEnd(*unlock);
  } catch (...) {
    // A connection that cannot unlock is broken, and its lock goes with it.
  }
}

RunClaim::~RunClaim() {
  if (!ended_) {
    try {
      // Comes first because PostgreSQL refuses further statements in a failed transaction.
      db_.rollback();
      const auto end = db_.prepare(kCutShort);
      end->bind("COD_EMPR", DataType::SmallInt, Value::integer(company_));
      end->bind("RMT_IPRO", DataType::Integer, Value::integer(session_));
      end->bind("AHORA", DataType::DateTime, Value::timestamp(rtl::Now()));
      RunToEnd(*end);
    } catch (...) {
      // A lost or locked connection: the claim row still shows the run under way. On SQLite the
      // lock file left behind lets the next run take it over.
      ClaimLockFile::Abandon(std::move(lock_file_));
    }
  }
  // Comes after the row is closed; in the other order a next run could start and have its new row
  // marked ended by this one.
  Release();
}

}  // namespace server::liquidation
