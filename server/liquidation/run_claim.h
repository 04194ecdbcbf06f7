#pragma once
// Keeps two runs of one company and session from overlapping, across server processes, and
// keeps the run's BP_EJLIQ row (state and counters, which Progreso reads). On PostgreSQL the
// claim is a session advisory lock held for the run, so a process that dies loses it with its
// connection; on SQLite it is the row itself, claimed under the database's write lock, with a
// lock file beside the database held while the run lives: a claim whose lock file was left
// behind unlocked (its process died) is taken over at once, and one without a lock file once
// its run gave no sign of life (Report) for kAbandonedAfterSeconds.
#include <memory>

#include "platform/dac/connection.h"
#include "server/liquidation/run_claim_lock.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

class RunClaim {
 public:
  // The claimed run, or nullptr when another run of the company and session is under way (then
  // nothing was changed). Requires: no transaction active on `db`, which stays the run's.
  static std::unique_ptr<RunClaim> TryClaim(dac::Connection& db, const RunInput& run);

  // Marks the run ended when End was not reached (an error cut it short) and releases the
  // claim; errors of that clean-up are dropped, the first error is what the caller reports.
  ~RunClaim();
  RunClaim(const RunClaim&) = delete;
  RunClaim& operator=(const RunClaim&) = delete;

  // Start, Report and End write the run's row in the caller's transaction when one is active.
  // The run starts working on `total` records: its row shows it running, with nothing done yet.
  // On PostgreSQL the row appears only here; until then Progreso answers as before the run.
  void Start(rtl::Integer total);
  // The run's counters and a sign of life.
  void Report(rtl::Integer total, rtl::Integer processed, rtl::Integer errors);
  // The run has ended with these counters.
  void End(rtl::Integer total, rtl::Integer processed, rtl::Integer errors);
  // Lets the next run of the company and session in; after End, once its transaction committed.
  void Release() noexcept;

  static constexpr double kAbandonedAfterSeconds = 60;

 private:
  RunClaim(dac::Connection& db, const RunInput& run);
  void Write(char state, rtl::Integer total, rtl::Integer processed, rtl::Integer errors);

  dac::Connection& db_;
  rtl::SmallInt company_;
  rtl::Integer session_;
  rtl::String user_;
  bool advisory_lock_ = false;
  std::unique_ptr<ClaimLockFile> lock_file_;  // SQLite
  bool ended_ = true;                         // nothing of ours to mark until the claim is made
  std::unique_ptr<dac::Statement> report_;
};

// True while a run of the company and session is under way in some process: its row shows it
// running and its claim is held (PostgreSQL's advisory lock, SQLite's lock file) or, without a
// lock file, its row gave a sign of life within kAbandonedAfterSeconds. Only reads.
bool RunUnderWay(dac::Connection& db, rtl::SmallInt company, rtl::Integer session);
// True while a live run holds the claim of the company and session, including while it still
// lists its employees (on PostgreSQL its row shows it running only after that). Only reads.
bool RunClaimHeld(dac::Connection& db, rtl::SmallInt company, rtl::Integer session);

// Ends the rows of a run whose process died or lost its database halfway (its BP_EJLIQ row, its
// registry row and its log header), so every reader sees it ended; the next run of the company
// and session takes over as ever. Does nothing while the run is live, or for no running row.
// Returns true when it ended one. Requires no transaction active on `db`.
bool EndAbandonedRun(dac::Connection& db, rtl::SmallInt company, rtl::Integer session);

// What the registry row of an abandoned run says.
inline constexpr rtl::StringView kAbandonedDescription =
    u"Liquidación abandonada: el servidor dejó de atenderla; vuelva a liquidar";

// The error text of a run refused because another one of the company and session is under way.
rtl::String RunInProgressMessage(rtl::SmallInt company, rtl::Integer session);

}  // namespace server::liquidation
