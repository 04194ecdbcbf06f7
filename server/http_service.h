#pragma once
// The HTTP/JSON service of the application server (docs: PROTOCOL.md) over an AppServerCore.
// Long Procesar calls each hold one worker for their whole run, so the pool is sized well past
// the runs it serves and idle keep-alive connections give their worker back after a few seconds:
// a monitor's poll never waits behind the runs.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "server/app_server_core.h"

namespace server {

struct HttpServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8211;                              // 0: any free port (see HttpService::port)
  std::size_t threads = 0;                      // 0: max(32, 4 x cores)
  std::size_t max_body = std::size_t{8} << 20;  // larger requests answer 413
  // An idle kept-alive connection is closed after keep_alive, and any after this many requests,
  // so no client holds a worker for long.
  std::chrono::seconds keep_alive{5};
  std::size_t keep_alive_max_requests = 100;
  std::chrono::seconds read_timeout{30};
  std::chrono::seconds write_timeout{60};
  std::string tls_cert;  // both set: HTTPS
  std::string tls_key;
  std::string version;  // for the health answer
};

// max(32, 4 x cores).
std::size_t DefaultHttpThreads() noexcept;

class HttpService {
 public:
  // Binds the address at once; raises std::runtime_error when it cannot (address in use, bad
  // TLS files).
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
