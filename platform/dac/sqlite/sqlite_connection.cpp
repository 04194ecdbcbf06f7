#include "platform/dac/sqlite/sqlite_connection.h"

#include "platform/dac/database_error.h"
#include "platform/dac/sqlite/sqlite_session.h"
#include "platform/dac/sqlite/sqlite_statement.h"

namespace dac {
namespace {

int OpenFlags(const ConnectionParams& params) {
  const std::string mode = ParamOr(params, "OpenMode", "CreateUTF8");
  if (SameName(mode, "CreateUTF8") || SameName(mode, "Create"))
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (SameName(mode, "ReadWrite")) return SQLITE_OPEN_READWRITE;
  if (SameName(mode, "ReadOnly")) return SQLITE_OPEN_READONLY;
  // This call throws, which is why no return follows.
  ThrowDatabaseError("Unknown SQLite OpenMode '" + mode + "' (CreateUTF8, ReadWrite or ReadOnly)");
}

// Asked every few thousand virtual machine steps: a non-zero answer stops the statement with
// SQLITE_INTERRUPT.
int StopAsked(void* data) {
  auto& session = *static_cast<SqliteSession*>(data);
  if (session.interrupted.load(std::memory_order_relaxed)) return 1;
  const auto deadline = session.deadline.load(std::memory_order_relaxed);
  if (deadline == std::chrono::steady_clock::time_point::max().time_since_epoch().count()) return 0;
  return std::chrono::steady_clock::now().time_since_epoch().count() >= deadline ? 1 : 0;
}

// Left as it comes, SQLite counts every allocation under one process-wide mutex; with many
// threads preparing and stepping statements at once that mutex is where their time goes. Only
// possible before the library's first use (refused afterwards, harmlessly).
void ConfigureLibraryOnce() {
  static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)configured;
}

}  // namespace

SqliteConnection::SqliteConnection(const ConnectionParams& params)
    : session_(std::make_shared<SqliteSession>()) {
  const std::string path = ParamOr(params, "Database");
  if (path.empty()) ThrowDatabaseError("The SQLite connection needs a Database (a file path or :memory:)");
  const int flags = OpenFlags(params);
  const long long timeout = IntParamOr(params, "BusyTimeout", 5000);
  if (timeout < 0 || timeout > 3'600'000)
    ThrowDatabaseError("Connection setting BusyTimeout is out of range");
  session_->busy_timeout_ms = static_cast<int>(timeout);

  ConfigureLibraryOnce();
  sqlite3* raw = nullptr;
  // A connection and its statements are used by one thread at a time (dac::Connection), so
  // SQLite need not lock the connection around every call: a row's column reads took two
  // mutex operations each.
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
  session_->db.reset(raw);  // closed on every path, a failed open included
  if (rc != SQLITE_OK) {
    if (!raw) ThrowDatabaseError("Cannot open SQLite database '" + path + "': out of memory");
    session_->fail(rc, "Cannot open SQLite database '" + path + "'");
  }
  sqlite3* db = session_->db.get();
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, session_->busy_timeout_ms);
  session_->exec_internal("PRAGMA foreign_keys = ON");
  const bool in_memory = path == ":memory:";
  if (!in_memory && (flags & SQLITE_OPEN_READWRITE)) session_->exec_internal("PRAGMA journal_mode = WAL");
  RegisterChrFunction(db);
  RegisterCaseFunctions(db);
  sqlite3_progress_handler(db, 4000, &StopAsked, session_.get());
}

void SqliteConnection::limit_value_length(int bytes) {
  sqlite3_limit(session_->db.get(), SQLITE_LIMIT_LENGTH, bytes);
}

void SqliteConnection::set_deadline(std::chrono::steady_clock::time_point deadline) {
  session_->interrupted = false;
  session_->deadline = deadline.time_since_epoch().count();
}

void SqliteConnection::interrupt() noexcept {
  session_->interrupted = true;
  sqlite3_interrupt(session_->db.get());
}

SqliteConnection::~SqliteConnection() = default;

std::unique_ptr<Statement> SqliteConnection::prepare(std::string_view sql) {
  return std::make_unique<SqliteStatement>(session_, sql);
}

void SqliteConnection::begin(TxMode mode) {
  if (in_transaction()) session_->fail_usage("A transaction is already active");
  // SQLite may have ended an earlier read-only transaction by itself, leaving query_only on; the
  // new transaction would then refuse writes.
  session_->end_query_only();
  session_->exec_internal(mode == TxMode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  if (mode == TxMode::ReadOnly) {
    session_->exec_internal("PRAGMA query_only = 1");
    session_->query_only = true;
  }
}

void SqliteConnection::commit() {
  if (!in_transaction()) {
    session_->end_query_only();
    session_->fail_usage("No transaction is active");
  }
  session_->exec_internal("COMMIT");
  // Reached only after a successful COMMIT. If the commit fails on a lock, the exception leaves
  // the transaction open and query_only as it was, so the caller can try again or roll back.
  session_->end_query_only();
}

void SqliteConnection::rollback() {
  // Rolling back without an active transaction is no error, so cleanup code may call this after
  // SQLite has already rolled back.
  if (in_transaction()) session_->exec_internal("ROLLBACK");
  session_->end_query_only();
}

bool SqliteConnection::in_transaction() const { return sqlite3_get_autocommit(session_->db.get()) == 0; }

const DatabaseError& SqliteConnection::last_error() const noexcept { return session_->last_error; }

void SqliteConnection::restrict_to_reading(std::vector<std::string> readable_tables) {
  session_->readable_tables = std::move(readable_tables);
  session_->reading_only = true;
  // The authorizer reads the table list through this raw pointer at every later prepare. The
  // session owns the handle, so the pointer must not be replaced by one to a shorter-lived object.
  sqlite3_set_authorizer(session_->db.get(), &ReadOnlyAuthorizer, session_.get());
}

}  // namespace dac
