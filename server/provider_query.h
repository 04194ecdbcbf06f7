#pragma once
// Answers the providers for a logged-in caller. A client's command text runs as a vetted,
// read-only SELECT limited to the caller's companies; the registry and error-log providers run
// the server's own statement over the caller's own sessions, taking only their parameters from
// the client (any command text sent with them is ignored).
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/dac/statement.h"
#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "server/database.h"
#include "server/liquidation_api.h"
#include "server/provider_catalogue.h"
#include "server/provider_limits.h"
#include "server/read_only_select.h"
#include "server/running_statements.h"
#include "server/session_store.h"
#include "server/statement_rows.h"

namespace server {

// A read-only transaction of `db` (which must have none active), rolled back at the end.
class ReadOnlyTransaction {
 public:
  explicit ReadOnlyTransaction(dac::Connection& db) : db_(db) { db_.begin(dac::TxMode::ReadOnly); }
  ~ReadOnlyTransaction() {
    try {
      db_.rollback();
    } catch (...) {
      // A connection that cannot roll back is broken; the pool drops it.
    }
  }
  ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
  ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;

 private:
  dac::Connection& db_;
};

// The connection's deadline for as long as it lives, lifted at the end.
class Deadline {
 public:
  Deadline(dac::Connection& db, std::chrono::milliseconds budget) : db_(db) {
    db_.set_deadline(std::chrono::steady_clock::now() + budget);
  }
  ~Deadline() {
    try {
      db_.set_deadline(std::chrono::steady_clock::time_point::max());
    } catch (...) {
      // A connection that cannot take the setting is broken; the pool drops it.
    }
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  dac::Connection& db_;
};

// A provider's answer while it is read: its connection, read-only transaction and statement
// stay open until the answer is done with, so its rows can be sent as they are read. It stops
// with a clear error once it passes its limits or the server stops.
class ProviderAnswer {
 public:
  // `departure`, when given, stops the statement once its client leaves.
  ProviderAnswer(Database::Lease lease, const std::string& sql, const ProviderLimits& limits,
                 RunningStatements& running, std::shared_ptr<http::Departure> departure = nullptr);
  ProviderAnswer(const ProviderAnswer&) = delete;
  ProviderAnswer& operator=(const ProviderAnswer&) = delete;

  dac::Statement& statement() noexcept { return *statement_; }
  // Runs the bound statement up to its first row; then rows() reads on.
  void Run();
  StatementRows& rows() { return *rows_; }
  // Every row, for a caller in the same process.
  data::DataPacket ReadAll() { return rows_->ReadAll(); }

 private:
  // Raises what stopped the statement in words the caller can act on, when it was a limit.
  void ExplainFailure() const;

  Database::Lease lease_;
  ProviderLimits limits_;
  RunningStatements& running_;
  Deadline deadline_;
  RunningStatements::Entry entry_;
  ReadOnlyTransaction transaction_;
  std::unique_ptr<dac::Statement> statement_;
  std::optional<StatementRows> rows_;
};

// The answer of `provider` for `who`, run up to its first row. Raises rtl::EDatabaseError
// with a clear message for a refused statement, a missing parameter or a company the caller
// may not see; nothing runs then. The statement stops once the client of `departure` leaves.
std::unique_ptr<ProviderAnswer> AnswerProvider(Database& database, const SessionStore& sessions,
                                               const SessionInfo& who, const ProviderInfo& provider,
                                               rtl::StringView command_text, const data::TParams& params,
                                               const ProviderLimits& limits, RunningStatements& running,
                                               std::shared_ptr<http::Departure> departure = nullptr);

// For a provider that requires it: the text binds :P_COD_EMPR (or :PSM_COD_EMPR) and `params`
// give it a company `who` may see. Raises rtl::EDatabaseError otherwise.
void CheckCompanyParameter(const VettedSelect& select, const data::TParams& params, const SessionInfo& who);

// Binds the text's parameters from `params` (each one must be there) and the company filter
// from `who`'s companies.
void BindVetted(dac::Statement& statement, const VettedSelect& select, const data::TParams& params,
                const SessionInfo& who);

// Runs `read` inside a read-only transaction of `db`, which must have none active.
template <typename Read>
auto ReadOnly(dac::Connection& db, Read&& read) {
  ReadOnlyTransaction transaction(db);
  return read();
}

}  // namespace server
