#pragma once
// The embedded driver "SQLITE" over sqlite3. Every connection has foreign keys on, a busy
// timeout, WAL journaling for files (readers keep reading during a run) and the CHR(n) function.
//
// Settings: Database (a file path, or ":memory:"), OpenMode (CreateUTF8, the default, creates a
// missing file; ReadWrite; ReadOnly), BusyTimeout (milliseconds to wait for a lock, default 5000).
#include <memory>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"

namespace dac {

struct SqliteSession;

class PLATFORM_API SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const ConnectionParams& params);
  ~SqliteConnection() override;

  std::string_view driver_id() const noexcept override { return "SQLITE"; }
  std::unique_ptr<Statement> prepare(std::string_view sql) override;
  // TxMode::Immediate takes the write lock at once (waiting up to the busy timeout), so a step that
  // reads and then writes cannot fail half-way on a lock; ReadOnly refuses writes until it ends.
  void begin(TxMode mode = TxMode::Default) override;
  void commit() override;
  void rollback() override;
  bool in_transaction() const override;
  bool is_alive() override { return true; }
  const DatabaseError& last_error() const noexcept override;

  // From now on, for good, the connection prepares only statements that read, and reads only
  // these tables (any case) or views; writes, PRAGMA, ATTACH and transaction statements are
  // refused when prepared. For providers that run statements sent from outside.
  void restrict_to_reading(std::vector<std::string> readable_tables);
  // The longest text or blob a statement may make, in bytes (SQLite's own limit otherwise).
  void limit_value_length(int bytes);

  void set_deadline(std::chrono::steady_clock::time_point deadline) override;
  void interrupt() noexcept override;

 private:
  std::shared_ptr<SqliteSession> session_;
};

}  // namespace dac
