#pragma once
// The open libpq connection shared by a PgConnection and its statements; it closes when the
// last of them goes. Internal to the PostgreSQL driver.
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dac/connection.h"

namespace dac {

struct PgResultDeleter {
  void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

struct PgSession {
  struct Finisher {
    void operator()(PGconn* c) const noexcept { PQfinish(c); }
  };

  std::unique_ptr<PGconn, Finisher> conn;
  // How the connection was made, and its backend, so that another thread can cancel what it runs.
  std::vector<std::string> keys, values;
  bool expand_dbname = false;
  int backend_pid = 0;
  // Set by interrupt(), so that the connection's loss reads as the stop it is.
  std::atomic<bool> ended_by_interrupt{false};
  DatabaseError last_error;
  std::uint64_t statements_made = 0;
  // Server-side statements of destroyed PgStatements, dropped a batch at a time when no
  // transaction is open (a DEALLOCATE inside a failed transaction would itself fail) and at
  // the end of each transaction.
  std::vector<std::string> stale_statements;
  static constexpr std::size_t kStaleBatch = 16;
  // The statement whose streamed rows the connection is still delivering, if any.
  const void* streaming = nullptr;

  // The deadline set_deadline asked for, sent with what goes to the server anyway so that it
  // costs no round trip of its own: with a transaction's BEGIN as SET LOCAL (the transaction's
  // end lifts it); before a statement outside a transaction as the session's value.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  bool local_sent = false;     // this transaction's statement_timeout follows `deadline`
  bool local_limit = false;    // this transaction has a SET LOCAL limit of ours
  bool session_sent = false;   // the session's statement_timeout follows `deadline`
  bool session_limit = false;  // the session has a statement_timeout of ours

  // Records and raises the failure of `result` (or of the connection when there is none); a
  // broken connection is reported as such.
  [[noreturn]] void fail(const PGresult* result);
  [[noreturn]] void raise(std::string code, std::string message);
  // Runs one of the driver's own fixed statements; raises on failure.
  PgResult exec_internal(const char* sql);
  // Drops stale server-side statements when no transaction is open; never raises.
  void drop_stale_statements() noexcept;
  // BEGIN (`begin` is its text) with the deadline in the same round trip.
  void begin_with_deadline(const char* begin);
  // Before a statement: sends the deadline when what the server has does not follow it.
  void apply_deadline();
  // After COMMIT or ROLLBACK: the transaction's own setting went with it.
  void transaction_ended() noexcept { local_sent = local_limit = false; }
};

}  // namespace dac
