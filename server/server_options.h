#pragma once
// The command line of insignias-server.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8211;
  std::string database;          // empty: the default database
  std::optional<int> init_demo;  // --init-demo N: create the demo database and exit
  bool init = false;             // --init: make the schema on an empty database and exit
  bool upgrade = false;          // --upgrade: bring the schema to this version and exit
  std::string tls_cert;
  std::string tls_key;
  bool insecure = false;
  std::size_t threads = 0;
  std::size_t max_body = std::size_t{8} << 20;
  int request_timeout = 20;  // seconds for a request's whole head and body
  std::size_t max_client_connections = 256;
  std::vector<std::string> allowed_hosts;
  std::vector<std::string> allowed_origins;
  std::vector<std::string> trusted_proxies;              // IP addresses whose X-Forwarded-For is believed
  int statement_timeout = 30;                            // seconds a provider answer may take
  std::size_t max_answer_bytes = std::size_t{64} << 20;  // bytes of its values
  int password_checks = 4;                               // argon2id computations at once (64 MiB each)
  int stop_grace = 10;                                   // seconds a stop may take before the process leaves
};

// Exit codes beyond 0 (done), 1 (failed) and 2 (a wrong command line).
inline constexpr int kExitAddressInUse = 3;

struct ParsedCommandLine {
  ServerOptions options;
  // Set when the program ends at once: the text to print (--help, or the error) and its exit code.
  std::optional<int> exit_code;
  std::string message;
};

// Reads argv. Listening on a host other than loopback needs --tls-cert and --tls-key, or an
// explicit --insecure; a command line that breaks a rule gives exit code 2 and says why.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(std::string_view host) noexcept;

}  // namespace server
