#pragma once
// A run's own BP_HILIQ row: one per run, so earlier runs of a company and session stay to be
// listed. The run writes it in its own transactions: when it starts working, each time it
// commits a group, and at its end; a run cut short by an error leaves it abandoned.
#include <cstdint>

#include "platform/dac/connection.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

class RunHistory {
 public:
  struct Totals {
    rtl::Integer processed = 0;
    rtl::Integer liquidated = 0;  // results written
    rtl::Integer errors = 0;
    std::int64_t cents = 0;  // liquidated points, in hundredths
  };
  enum class Outcome {
    Ended,
    EndedWithErrors,
    Stopped,          // its user asked it (Detener): recorded as the one who stopped it
    StoppedByServer,  // the server was shutting down
  };

  RunHistory(dac::Connection& db, const RunInput& run);
  // Marks the row abandoned when End was not reached; errors of that are dropped.
  ~RunHistory();
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  // The run's row, listing `listed` employees and continuing the stopped run `continues` (0: a
  // whole run); rows of the company and session that still show a run under way are what
  // earlier runs left (this one holds the claim): they become abandoned. In the caller's
  // transaction.
  void Start(rtl::Integer listed, rtl::Integer continues = 0);
  // The run's number (RMT_EJEC), once started.
  rtl::Integer id() const noexcept { return id_; }
  // Counters and a sign of life. In the caller's transaction.
  void Report(const Totals& totals);
  // The run's end. In the caller's transaction.
  void End(Outcome outcome, const Totals& totals);

 private:
  void Write(char state, const Totals& totals, bool stopped_by_user);

  dac::Connection& db_;
  const RunInput& run_;
  rtl::Integer id_ = 0;
  bool ended_ = true;  // nothing to mark until started
};

}  // namespace server::liquidation
