#pragma once
// The server side of every client connection, whatever carries its calls (the HTTP service or
// the in-process server object): connections and their login, the methods of the application
// server and its providers, each call with the rights of the connection's user. The state of a
// connection lives in the database, so any process over the same database answers any call.
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "server/database.h"
#include "server/login_throttle.h"
#include "server/provider_limits.h"
#include "server/running_statements.h"
#include "server/session_store.h"

namespace server {

class ProviderAnswer;

// A call on a token that names no connection (never made, disconnected or expired).
class EUnknownConnection : public rtl::EOleException {
 public:
  using rtl::EOleException::EOleException;
};

class AppServerCore {
 public:
  using Log = std::function<void(std::string_view line)>;

  struct Options {
    std::chrono::seconds idle_limit{std::chrono::hours(12)};
    std::chrono::seconds login_limit{std::chrono::minutes(10)};  // for a connection to log in
    LoginThrottle::Sleeper sleeper;                              // empty: sleep on the calling thread
    Log log;                                                     // empty: no log
    // Runs at once in this process; more are refused until one ends (0: no limit). The HTTP
    // service keeps it below its worker count, so runs never take the workers polls need.
    int max_runs = 0;
    ProviderLimits provider_limits;
  };

  // Serves a database opened to serve (its schema checked by Database::Open).
  explicit AppServerCore(std::shared_ptr<Database> database, Options options);
  explicit AppServerCore(std::shared_ptr<Database> database)
      : AppServerCore(std::move(database), Options{}) {}

  Database& database() const noexcept { return *database_; }

  // A new connection for a server object of `prog_id`; returns its token. Raises
  // rtl::EOleException "Clase no registrada: ..." for a class this server does not serve.
  std::string Connect(rtl::StringView prog_id, rtl::StringView class_id, std::string_view client_address);
  // Ends the connection; an unknown token is no error.
  void Disconnect(std::string_view token);

  // A method of the application server with its arguments by reference. Raises
  // EUnknownConnection for an unknown token; rtl::EOleException for an unknown method, a wrong
  // number of arguments, and any method but ProgramLogin, Set_Appserver and BuscarFechaServidor
  // before a login. Methods that answer a status report their failures through it.
  ole::Variant Call(std::string_view token, rtl::StringView method, std::span<ole::Variant> args,
                    std::string_view client_address);
  // The rows of a provider. Raises EUnknownConnection, rtl::EOleException before a login, and
  // rtl::EDatabaseError for an unknown provider or a refused or failing statement.
  data::DataPacket Records(std::string_view token, rtl::StringView provider, rtl::StringView command_text,
                           const data::TParams& params);
  // The same, run up to its first row and read on while it is sent; raises as Records does.
  // The statement stops once the client of `departure` (if given) leaves.
  std::unique_ptr<ProviderAnswer> OpenRecords(std::string_view token, rtl::StringView provider,
                                              rtl::StringView command_text, const data::TParams& params,
                                              std::shared_ptr<http::Departure> departure = nullptr);

  // Raises rtl::EDatabaseError, in Spanish with the database's own message, when the database
  // cannot take a write now (full disk, read-only, gone): what the health answer reports.
  void CheckWritable();

  // From now on runs stop before their next employee (the process is shutting down).
  // Provider statements under way stop at once with an error.
  void RequestStop() noexcept {
    stopping_ = true;
    running_statements_.StopAll();
  }
  bool stopping() const noexcept { return stopping_; }
  // Runs under way in this process.
  int active_runs() const noexcept { return active_runs_; }

 private:
  ConnectionState Require(dac::Connection& db, std::string_view token) const;
  void Logf(const std::string& line) const;
  ole::Variant Login(dac::Connection& db, ConnectionState& state, std::span<ole::Variant> args,
                     std::string_view client_address);
  ole::Variant Process(const ConnectionState& state, std::span<ole::Variant> args);
  ole::Variant Progress(dac::Connection& db, const ConnectionState& state, std::span<ole::Variant> args);
  ole::Variant Stop(dac::Connection& db, const ConnectionState& state, std::span<ole::Variant> args);
  void ExpireNowAndThen(dac::Connection& db);

  std::shared_ptr<Database> database_;
  Options options_;
  SessionStore sessions_;
  LoginThrottle throttle_;
  std::atomic<bool> stopping_{false};
  RunningStatements running_statements_;
  std::atomic<int> active_runs_{0};
  std::atomic<std::int64_t> next_expiry_{0};
};

}  // namespace server
