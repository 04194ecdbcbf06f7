// insignias-server: the application server as a program. Serves PROTOCOL.md over HTTP until
// SIGINT or SIGTERM; with --init, --init-demo or --upgrade it makes or upgrades the database's
// schema instead and exits (serving never creates a table).
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "cli/failure_explanation.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/letter_case.h"
#include "schema/schema_version.h"
#include "server/allocator.h"
#include "server/app_server_core.h"
#include "server/database.h"
#include "server/demo/demo_data.h"
#include "server/http/async_server.h"
#include "server/http_service.h"
#include "server/password.h"
#include "server/server_options.h"

namespace {

std::mutex log_mutex;

void LogLine(std::string_view line);

// A database made before the character type was checked keeps working; its operator is told.
void WarnOfNarrowLetterCase(dac::Connection& db) {
  if (const auto problem = schema::NarrowLetterCase(db))
    LogLine("aviso: " + rtl::ToUtf8(*problem) +
            " y pase a ella los datos (pg_dump y pg_restore); mientras tanto use códigos de usuario y de "
            "programa solo con letras ASCII");
}

void LogLine(std::string_view line) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::lock_guard lock(log_mutex);
  std::cerr << stamp << ' ' << line << std::endl;
}

int InitDemo(const server::ServerOptions& options, const std::string& target) {
  const char* password = std::getenv("INSIGNIAS_PASSWORD");
  if (password == nullptr || *password == '\0') {
    std::cerr << "insignias-server: --init-demo toma la contraseña del usuario demo de INSIGNIAS_PASSWORD, "
                 "que no está definida\n";
    return 2;
  }
  auto database = server::Database::Open(target, server::Database::Purpose::Initialise);
  auto db = database->Acquire();
  server::CreateDemo(*db, *options.init_demo, password);
  LogLine("demo database ready: " + database->display_name() + " with " + std::to_string(*options.init_demo) +
          " employees");
  return 0;
}

int Init(const std::string& target) {
  auto database = server::Database::Open(target, server::Database::Purpose::Initialise);
  auto db = database->Acquire();
  schema::Initialise(*db);
  LogLine("schema version " + std::to_string(schema::CurrentVersion()) +
          " created: " + database->display_name());
  return 0;
}

int Upgrade(const std::string& target) {
  auto database = server::Database::Open(target, server::Database::Purpose::Upgrade);
  auto db = database->Acquire();
  const int from = schema::Upgrade(*db);
  WarnOfNarrowLetterCase(*db);
  const int to = schema::CurrentVersion();
  LogLine(from == to ? "schema already at version " + std::to_string(to) + ": " + database->display_name()
                     : "schema upgraded from version " + std::to_string(from) + " to " + std::to_string(to) +
                           ": " + database->display_name());
  return 0;
}

int Serve(const server::ServerOptions& options, const std::string& target) {
  // The signals are taken by sigwait below, never by a handler on some worker thread.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto database = server::Database::Open(target);
  WarnOfNarrowLetterCase(*database->Acquire());
  server::LimitConcurrentPasswordChecks(options.password_checks);
  const std::size_t threads = options.threads ? options.threads : server::DefaultHttpThreads();
  server::AppServerCore::Options core_options;
  core_options.log = LogLine;
  core_options.sleeper = server::AnswerLaterSleeper();
  // Half the workers stay free for polls, logins and the other short calls.
  core_options.max_runs = static_cast<int>(std::max<std::size_t>(1, threads / 2));
  core_options.provider_limits.time_budget = std::chrono::seconds(options.statement_timeout);
  core_options.provider_limits.max_answer_bytes = options.max_answer_bytes;
  server::AppServerCore core(database, core_options);

  server::HttpServiceOptions http;
  http.host = options.host;
  http.port = options.port;
  http.threads = threads;
  http.max_body = options.max_body;
  http.request_timeout = std::chrono::seconds(options.request_timeout);
  http.max_connections_per_client = options.max_client_connections;
  http.allowed_hosts = options.allowed_hosts;
  http.allowed_origins = options.allowed_origins;
  http.trusted_proxies = options.trusted_proxies;
  http.tls_cert = options.tls_cert;
  http.tls_key = options.tls_key;
  http.version = INSIGNIAS_VERSION;
  server::HttpService service(core, http);
  service.Start();
  // One line on stdout, so a supervisor (or a test) learns the port chosen for port 0.
  std::cout << "insignias-server " << INSIGNIAS_VERSION << " listening on " << options.host << ':'
            << service.port() << (options.tls_cert.empty() ? " (http)" : " (https)") << " database "
            << database->kind() << std::endl;
  LogLine("serving " + database->display_name());

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  // Whatever still runs after the grace ends with the process; every transaction is whole or
  // absent, so nothing is left half-written.
  std::thread([grace = options.stop_grace] {
    std::this_thread::sleep_for(std::chrono::seconds(grace));
    LogLine("stopping took longer than " + std::to_string(grace) + " s: leaving now");
    std::_Exit(1);
  }).detach();
  core.RequestStop();
  // Written once the runs have been told, so whoever reads it knows they stop before their
  // next employee.
  LogLine("stopping on signal " + std::to_string(signal_number));
  // Runs end after the employee they are on; their callers get their answers before the
  // connections close.
  while (core.active_runs() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  service.Stop();
  LogLine("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  server::ConfigureAllocator();
  const auto parsed = server::ParseCommandLine(argc, argv);
  if (parsed.exit_code) {
    (*parsed.exit_code == 0 ? std::cout : std::cerr) << parsed.message;
    return *parsed.exit_code;
  }
  const auto& options = parsed.options;
  const std::string target = options.database.empty() ? server::DefaultDatabaseTarget() : options.database;
  try {
    if (options.init_demo) return InitDemo(options, target);
    if (options.init) return Init(target);
    if (options.upgrade) return Upgrade(target);
    return Serve(options, target);
  } catch (const server::http::AddressInUse& e) {
    std::cerr << "insignias-server: " << e.what() << '\n';
    return server::kExitAddressInUse;
  } catch (const std::exception& e) {
    std::cerr << "insignias-server: " << cli::ExplainFailure(e.what()) << '\n';
    return 1;
  }
}
