#include "platform/dac/postgres/pg_session.h"

#include "platform/dac/database_error.h"

namespace dac {
namespace {

std::string Trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

void PgSession::raise(std::string code, std::string message) {
  last_error = {std::move(code), message};
  ThrowDatabaseError(message);
}

void PgSession::fail(const PGresult* result) {
  PGconn* c = conn.get();
  if (PQstatus(c) != CONNECTION_OK) {
    std::string why = Trimmed(result ? PQresultErrorMessage(result) : nullptr);
    if (why.empty()) why = Trimmed(PQerrorMessage(c));
    if (ended_by_interrupt) raise("57P01", "The statement was stopped: its backend was ended (" + why + ")");
    raise("08006", "Connection to the database was lost: " + why);
  }
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (primary == nullptr) raise("", Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(c)));
  std::string message = primary;
  if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
    message += "\n" + std::string(detail);
  const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  raise(code ? code : "", message);
}

PgResult PgSession::exec_internal(const char* sql) {
  PgResult result(PQexec(conn.get(), sql));
  const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result.get());
  return result;
}

void PgSession::drop_stale_statements() noexcept {
  if (stale_statements.empty() || PQtransactionStatus(conn.get()) != PQTRANS_IDLE) return;
  std::string sql;
  for (const auto& name : stale_statements) sql += "DEALLOCATE " + name + ";";
  stale_statements.clear();
  PQclear(PQexec(conn.get(), sql.c_str()));
}

}  // namespace dac
