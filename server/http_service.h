#pragma once
// The HTTP/JSON service of the application server (docs: PROTOCOL.md) over an AppServerCore,
// on the server of server/http. Long Procesar calls each hold one worker for their whole run;
// polls (Progreso, the registry's records, health) have workers of their own, so a monitor's
// poll never waits behind the runs, and connections hold no worker while they send.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "server/app_server_core.h"
#include "server/login_throttle.h"

namespace server {

struct HttpServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8211;                              // 0: any free port (see HttpService::port)
  std::size_t threads = 0;                      // 0: max(32, 4 x cores)
  std::size_t poll_threads = 4;                 // for polls only
  std::size_t max_body = std::size_t{8} << 20;  // larger requests answer 413 unread
  // An idle kept-alive connection is closed after keep_alive, and any after this many requests.
  std::chrono::seconds keep_alive{5};
  std::size_t keep_alive_max_requests = 100;
  std::chrono::seconds request_timeout{20};  // for a request's whole head and body
  std::chrono::seconds write_timeout{60};
  std::size_t max_connections_per_client = 256;
  std::vector<std::string> allowed_hosts;    // Host names beyond the listening address
  std::vector<std::string> allowed_origins;  // Origin values a request may carry
  std::vector<std::string> trusted_proxies;  // whose X-Forwarded-For names the client
  std::string tls_cert;                      // both set: HTTPS
  std::string tls_key;
  std::string version;  // for the health answer
};

// max(32, 4 x cores).
std::size_t DefaultHttpThreads() noexcept;

// For AppServerCore::Options::sleeper: the throttle's delay of a login is not slept on the
// worker; the service sends that call's answer once the delay has passed, and the worker goes
// on with other requests meanwhile. Anywhere but in this service's handlers it sleeps.
LoginThrottle::Sleeper AnswerLaterSleeper();

class HttpService {
 public:
  // Binds the address at once; raises http::AddressInUse (server/http/async_server.h) when
  // another socket listens there, std::runtime_error for any other failure (bad TLS files).
  HttpService(AppServerCore& core, HttpServiceOptions options);
  // Stops and joins.
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Serves on a thread of its own until Stop.
  void Start();
  // Stops taking requests and waits for the ones under way.
  void Stop() noexcept;
  int port() const noexcept { return port_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace server
