#include "platform/dac/connection.h"

#include "platform/dac/database_error.h"
#include "platform/dac/identifier.h"

namespace dac {
namespace {

std::string SavepointName(const Connection& connection, std::string_view name) {
  // A savepoint name cannot be passed as a parameter; it enters the SQL text as it stands and so
  // must be a plain identifier.
  if (!IsPlainIdentifier(name)) ThrowDatabaseError("Invalid savepoint name '" + std::string(name) + "'");
  if (!connection.in_transaction()) ThrowDatabaseError("Savepoints need an active transaction");
  return std::string(name);
}

}  // namespace

Connection::~Connection() = default;

void Connection::set_deadline(std::chrono::steady_clock::time_point) {}

void Connection::interrupt() noexcept {}

bool IsCancelError(const DatabaseError& error) noexcept {
  // SQLite's SQLITE_INTERRUPT; PostgreSQL's query_canceled (a statement timeout) and
  // admin_shutdown (its backend ended by interrupt()).
  return error.code == "9" || error.code == "57014" || error.code == "57P01";
}

std::int64_t Connection::execute(std::string_view sql) {
  auto statement = prepare(sql);
  // Stepping to the end completes the statement before its row count is read.
  while (statement->step() == StepResult::Row) {
  }
  return statement->rows_affected();
}

void Connection::savepoint(std::string_view name) { execute("SAVEPOINT " + SavepointName(*this, name)); }

void Connection::release(std::string_view name) {
  execute("RELEASE SAVEPOINT " + SavepointName(*this, name));
}

void Connection::rollback_to(std::string_view name) {
  execute("ROLLBACK TO SAVEPOINT " + SavepointName(*this, name));
}

}  // namespace dac
