#include "platform/dac/postgres/pg_session.h"

#include <algorithm>
#include <string>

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
  // PQexec returns null when it ran out of memory or could not send the command.
  const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result.get());
  return result;
}

namespace {

// statement_timeout for the time left until `deadline`, in milliseconds (never 0, which is none).
std::string TimeoutUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::to_string(std::clamp<long long>(left.count(), 1, 2'000'000'000));
}

constexpr auto kNone = std::chrono::steady_clock::time_point::max();

}  // namespace

void PgSession::begin_with_deadline(const char* begin) {
  std::string sql = begin;
  if (deadline != kNone) {
    sql += "; SET LOCAL statement_timeout = " + TimeoutUntil(deadline);
  } else if (session_limit) {
    // A SET before BEGIN in the same text would belong to the transaction, and go with it.
    exec_internal("SET statement_timeout TO DEFAULT");
    session_limit = false;
    session_sent = true;
  }
  exec_internal(sql.c_str());
  local_sent = true;
  local_limit = deadline != kNone;
}

void PgSession::apply_deadline() {
  const auto status = PQtransactionStatus(conn.get());
  if (status == PQTRANS_INTRANS) {
    if (local_sent) return;
    if (deadline != kNone) {
      exec_internal(("SET LOCAL statement_timeout = " + TimeoutUntil(deadline)).c_str());
      local_limit = true;
    } else if (local_limit || session_limit) {
      exec_internal("SET LOCAL statement_timeout = 0");
      local_limit = false;
    }
    local_sent = true;
  } else if (status == PQTRANS_IDLE) {
    if (session_sent) return;
    if (deadline != kNone) {
      exec_internal(("SET statement_timeout = " + TimeoutUntil(deadline)).c_str());
      session_limit = true;
    } else if (session_limit) {
      exec_internal("SET statement_timeout TO DEFAULT");
      session_limit = false;
    }
    session_sent = true;
  }
  // A failed transaction takes no setting; its next statement fails anyway.
}

void PgSession::drop_stale_statements() noexcept {
  if (stale_statements.empty() || PQtransactionStatus(conn.get()) != PQTRANS_IDLE) return;
  std::string sql;
  for (const auto& name : stale_statements) sql += "DEALLOCATE " + name + ";";
  // The names are forgotten whether or not the server drops them, and the result is freed unread
  // because failures here are not reported.
  stale_statements.clear();
  PQclear(PQexec(conn.get(), sql.c_str()));
}

}  // namespace dac
