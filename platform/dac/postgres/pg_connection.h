#pragma once
// The server driver "PG" over libpq. Statements are prepared with explicit parameter types, so
// NULL parameters and ":P IS NULL" work; dates and numbers travel as exact text.
//
// Settings: ConnectionString (a postgresql:// URI or key=value text), then Server, Port,
// Database, User_Name, Password (each overrides the connection string), ConnectTimeout
// (seconds, default 10), ApplicationName. The password is never logged nor put in a message.
#include <memory>

#include "platform/api.h"
#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"

namespace dac {

struct PgSession;

class PLATFORM_API PgConnection final : public Connection {
 public:
  explicit PgConnection(const ConnectionParams& params);
  ~PgConnection() override;

  std::string_view driver_id() const noexcept override { return "PG"; }
  std::unique_ptr<Statement> prepare(std::string_view sql) override;
  // One round trip: the statement is not kept on the server.
  std::int64_t execute(std::string_view sql) override;
  // TxMode::ReadOnly opens a READ ONLY transaction; Immediate is the ordinary BEGIN (row locks
  // come from SELECT ... FOR UPDATE, whole-run locks from advisory locks).
  void begin(TxMode mode = TxMode::Default) override;
  // After a failed statement PostgreSQL turns COMMIT into a rollback; that is reported as an error.
  void commit() override;
  void rollback() override;
  bool in_transaction() const override;
  // Also notices a server that closed the connection meanwhile, without a round trip.
  bool is_alive() override;
  const DatabaseError& last_error() const noexcept override;
  // The server's statement_timeout, from the time left when it is sent: with the next BEGIN
  // (SET LOCAL in the same round trip, lifted by the transaction's end) or before the next
  // statement outside a transaction. Ends nothing already running.
  void set_deadline(std::chrono::steady_clock::time_point deadline) override;
  // Ends the connection's backend from a connection of its own: whatever it runs stops at once,
  // and this connection is broken from then on (is_alive answers false).
  void interrupt() noexcept override;

 private:
  std::shared_ptr<PgSession> session_;
};

}  // namespace dac
