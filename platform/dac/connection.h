#pragma once
// A direct connection to one database through one client library (driver "SQLITE" or "PG").
// Errors raise rtl::EDatabaseError with the database's own message; a connection and its
// statements are used by one thread at a time.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/dac/statement.h"

namespace dac {

enum class TxMode {
  Default,    // the database's ordinary transaction
  Immediate,  // takes the write lock at once (SQLite BEGIN IMMEDIATE) for read-then-write steps
  ReadOnly,   // refuses every write until commit or rollback
};

// The last failure reported by the database: its code (SQLSTATE, or SQLite's extended result
// code as a number) and its message.
struct DatabaseError {
  std::string code;
  std::string message;
};

class PLATFORM_API Connection {
 public:
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // "SQLITE" or "PG".
  virtual std::string_view driver_id() const noexcept = 0;

  // Prepares exactly one statement; a text holding a second statement is refused before any
  // of it runs. Parameters are written :NAME. Other faults of the SQL itself surface here or,
  // on PostgreSQL (which prepares once parameter types are bound), at the first step().
  virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
  // Runs one statement without parameters, reading and dropping any rows; returns the rows
  // it inserted, updated or deleted.
  virtual std::int64_t execute(std::string_view sql);

  // Raises when a transaction is already active.
  virtual void begin(TxMode mode = TxMode::Default) = 0;
  // Raises when no transaction is active, and when the database ended the transaction by a
  // rollback instead (the transaction is then over, as the message says).
  virtual void commit() = 0;
  // Does nothing when no transaction is active, so it is safe on every clean-up path.
  virtual void rollback() = 0;
  virtual bool in_transaction() const = 0;

  // Savepoints inside the active transaction; the name must be a plain identifier. After a
  // failed statement, rollback_to() returns the transaction to a usable state.
  void savepoint(std::string_view name);
  void release(std::string_view name);
  void rollback_to(std::string_view name);

  // False once the connection is known to be broken (a dropped server connection).
  virtual bool is_alive() = 0;

  // The failure behind the last exception this connection or one of its statements raised.
  virtual const DatabaseError& last_error() const noexcept = 0;

  // From now on a statement of this connection still running at `deadline` fails with the
  // database's cancel error (see IsCancelError); time_point::max() lifts the limit. Also lifts an
  // earlier interrupt(). Raises when the database refuses the setting.
  virtual void set_deadline(std::chrono::steady_clock::time_point deadline);
  // Safe from another thread while the connection is in use: the statement running now fails
  // soon with the cancel error. SQLite: so does every step until the next set_deadline, and the
  // connection stays usable; PostgreSQL: its backend is ended, and the connection with it.
  // Never raises.
  virtual void interrupt() noexcept;

 protected:
  Connection() = default;
};

// True for the error of a statement stopped by its deadline or by interrupt().
PLATFORM_API bool IsCancelError(const DatabaseError& error) noexcept;

}  // namespace dac
