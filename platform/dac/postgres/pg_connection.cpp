#include "platform/dac/postgres/pg_connection.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/dac/database_error.h"
#include "platform/dac/postgres/pg_session.h"
#include "platform/dac/postgres/pg_statement.h"

namespace dac {
namespace {

struct ConninfoOptionsDeleter {
  void operator()(PQconninfoOption* o) const noexcept { PQconninfoFree(o); }
};

// Every password the settings carry, to be blanked out of libpq's messages.
std::vector<std::string> Secrets(const ConnectionParams& params) {
  std::vector<std::string> secrets;
  if (auto p = ParamOr(params, "Password"); !p.empty()) secrets.push_back(p);
  const std::string cs = ParamOr(params, "ConnectionString");
  if (cs.empty()) return secrets;
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, ConninfoOptionsDeleter> options(PQconninfoParse(cs.c_str(), &error));
  // libpq's parse errors quote pieces of the text, which may be the password: say only that it is wrong.
  if (!options) {
    PQfreemem(error);
    ThrowDatabaseError("The PostgreSQL connection string is not valid");
  }
  for (auto* o = options.get(); o->keyword != nullptr; ++o)
    if (std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != '\0')
      secrets.emplace_back(o->val);
  return secrets;
}

std::string WithoutSecrets(std::string message, const std::vector<std::string>& secrets) {
  for (const auto& secret : secrets)
    for (auto at = message.find(secret); at != std::string::npos; at = message.find(secret, at))
      message.replace(at, secret.size(), "********");
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

void IgnoreNotice(void*, const char*) {}

}  // namespace

PgConnection::PgConnection(const ConnectionParams& params) : session_(std::make_shared<PgSession>()) {
  const auto secrets = Secrets(params);
  std::vector<std::string> keys, values;
  auto add = [&](const char* key, std::string value) {
    if (value.empty()) return;
    keys.emplace_back(key);
    values.push_back(std::move(value));
  };
  // Only this first dbname may be a whole connection string; Database below is a plain name.
  const std::string cs = ParamOr(params, "ConnectionString");
  add("dbname", cs);
  add("host", ParamOr(params, "Server"));
  add("port", ParamOr(params, "Port"));
  add("dbname", ParamOr(params, "Database"));
  add("user", ParamOr(params, "User_Name"));
  add("password", ParamOr(params, "Password"));
  add("connect_timeout", std::to_string(IntParamOr(params, "ConnectTimeout", 10)));
  add("application_name", ParamOr(params, "ApplicationName", "insignias"));
  add("client_encoding", "UTF8");
  std::vector<const char*> key_ptrs, value_ptrs;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    key_ptrs.push_back(keys[i].c_str());
    value_ptrs.push_back(values[i].c_str());
  }
  key_ptrs.push_back(nullptr);
  value_ptrs.push_back(nullptr);

  session_->conn.reset(PQconnectdbParams(key_ptrs.data(), value_ptrs.data(), cs.empty() ? 0 : 1));
  PGconn* c = session_->conn.get();
  if (c == nullptr) session_->raise("08001", "Cannot connect to PostgreSQL: out of memory");
  if (PQstatus(c) != CONNECTION_OK)
    session_->raise("08001", "Cannot connect to PostgreSQL: " + WithoutSecrets(PQerrorMessage(c), secrets));
  PQsetNoticeProcessor(c, &IgnoreNotice, nullptr);
  // ISO dates and exact floats are what the value readers expect.
  session_->exec_internal("SET DateStyle TO ISO, YMD; SET extra_float_digits TO 3");
  session_->keys = std::move(keys);
  session_->values = std::move(values);
  session_->expand_dbname = !cs.empty();
  session_->backend_pid = PQbackendPID(c);
}

void PgConnection::set_deadline(std::chrono::steady_clock::time_point deadline) {
  // Sent with the next BEGIN or before the next statement, not on its own.
  session_->deadline = deadline;
  session_->local_sent = session_->session_sent = false;
}

void PgConnection::interrupt() noexcept {
  // A connection of its own asks the server to end the backend: a cancel request is not always
  // honoured in the middle of a statement (a cross join went on for good), an end is.
  try {
    std::vector<const char*> keys, values;
    for (std::size_t i = 0; i < session_->keys.size(); ++i) {
      keys.push_back(session_->keys[i].c_str());
      values.push_back(session_->values[i].c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    std::unique_ptr<PGconn, PgSession::Finisher> other(
        PQconnectdbParams(keys.data(), values.data(), session_->expand_dbname ? 1 : 0));
    if (!other || PQstatus(other.get()) != CONNECTION_OK) return;
    session_->ended_by_interrupt = true;
    const std::string sql = "SELECT pg_terminate_backend(" + std::to_string(session_->backend_pid) + ")";
    PQclear(PQexec(other.get(), sql.c_str()));
  } catch (...) {
    // Nothing to tell: the statement then ends by its own deadline.
  }
}

PgConnection::~PgConnection() = default;

std::unique_ptr<Statement> PgConnection::prepare(std::string_view sql) {
  return std::make_unique<PgStatement>(session_, sql);
}

std::int64_t PgConnection::execute(std::string_view sql) {
  PgStatement statement(session_, sql, PgStatement::Use::Once);
  while (statement.step() == StepResult::Row) {
  }
  return statement.rows_affected();
}

void PgConnection::begin(TxMode mode) {
  if (in_transaction()) session_->raise("", "A transaction is already active");
  session_->begin_with_deadline(mode == TxMode::ReadOnly ? "BEGIN READ ONLY" : "BEGIN");
}

void PgConnection::commit() {
  PGconn* c = session_->conn.get();
  if (!in_transaction()) session_->raise("", "No transaction is active");
  if (PQtransactionStatus(c) == PQTRANS_INERROR) {
    session_->exec_internal("ROLLBACK");
    session_->transaction_ended();
    session_->drop_stale_statements();
    session_->raise("25P02", "The transaction was rolled back, not committed: a statement in it had failed");
  }
  auto result = session_->exec_internal("COMMIT");
  session_->transaction_ended();
  session_->drop_stale_statements();
  if (std::string_view(PQcmdStatus(result.get())) == "ROLLBACK")
    session_->raise("40000", "The transaction was rolled back, not committed");
}

void PgConnection::rollback() {
  // A lost connection has no transaction left to roll back: the server ended it.
  if (!in_transaction()) return;
  session_->exec_internal("ROLLBACK");
  session_->transaction_ended();
  session_->drop_stale_statements();
}

bool PgConnection::in_transaction() const {
  const auto status = PQtransactionStatus(session_->conn.get());
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PgConnection::is_alive() {
  PGconn* c = session_->conn.get();
  // The socket never blocks here. A server that ended the session sends its farewell and then
  // closes: the first read takes the message (PQisBusy parses it away), the next meets the end.
  for (int i = 0; i < 2 && PQstatus(c) == CONNECTION_OK; ++i) {
    if (PQconsumeInput(c) == 0) return false;
    PQisBusy(c);
  }
  return PQstatus(c) == CONNECTION_OK;
}

const DatabaseError& PgConnection::last_error() const noexcept { return session_->last_error; }

}  // namespace dac
