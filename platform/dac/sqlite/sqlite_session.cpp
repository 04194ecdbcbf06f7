/*
 * Runs the driver's own statements and turns SQLite errors into exceptions. The fail functions all
 * end in raise, which stores the code and message in last_error before it throws.
 */
#include "platform/dac/sqlite/sqlite_session.h"

#include "platform/dac/database_error.h"

namespace dac {

void SqliteSession::fail(int rc, std::string_view context) {
  std::string message(context);
  if (!message.empty()) message += ": ";
  fail_with(rc, message + sqlite3_errmsg(db.get()));
}

void SqliteSession::fail_with(int code, std::string message) {
  // The low byte is the primary code, so extended codes match as well: 517 & 0xFF is 5,
  // SQLITE_BUSY.
  if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
    message += " (still locked after waiting " + std::to_string(busy_timeout_ms) + " ms)";
  raise(std::to_string(code), std::move(message));
}

void SqliteSession::raise(std::string code, std::string message) {
  last_error = {std::move(code), message};
  ThrowDatabaseError(message);
}

void SqliteSession::exec_internal(const char* sql) {
  internal = true;
  const int rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr);
  // Cleared before fail can throw, or the authorizer would let later statements through.
  internal = false;
  if (rc != SQLITE_OK) fail(sqlite3_extended_errcode(db.get()));
}

void SqliteSession::end_query_only() {
  if (!query_only) return;
  query_only = false;
  exec_internal("PRAGMA query_only = 0");
}

}  // namespace dac
