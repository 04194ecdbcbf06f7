#pragma once
// An HTTP/1.1 server on Boost.Asio, requests parsed by Boost.Beast. A connection waits for its
// bytes on a few I/O threads and costs no worker until its whole request is in, so slow or idle
// clients cannot starve the workers; the head and body of a request must arrive within one
// deadline, and each client address may keep only so many connections. Handlers run on
// workers and may block; polls have workers of their own, so they are answered while long
// calls hold the others. Answers go out as cpp-httplib wrote them (the clients' library), so
// the bytes on the wire did not change when the server moved onto this.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/message.h"

namespace server::http {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;                  // 0: any free port (see AsyncServer::port)
  std::size_t workers = 32;      // for every request but polls
  std::size_t poll_workers = 4;  // for polls only
  std::size_t io_threads = 2;
  std::size_t max_body = std::size_t{8} << 20;  // larger bodies answer 413 unread, chunked or not
  std::size_t max_head = std::size_t{16} << 10;
  // An idle kept-alive connection closes after keep_alive, and any after this many requests.
  std::chrono::seconds keep_alive{5};
  std::size_t keep_alive_max_requests = 100;
  // From its first byte, a request's whole head and body must be in within this.
  std::chrono::seconds request_timeout{20};
  std::chrono::seconds write_timeout{60};
  // Connections (requests, through a trusted proxy) open at once from one client address.
  std::size_t max_connections_per_client = 256;
  std::size_t max_connections = 4096;
  // Balancers whose X-Forwarded-For is believed: for a connection from one of these IP
  // addresses the client is the header's last entry, the one the balancer added. From anyone
  // else the header is ignored.
  std::vector<std::string> trusted_proxies;
  std::string tls_cert;  // both set: HTTPS
  std::string tls_key;
};

enum class Lane { General, Poll };

struct Handlers {
  // On an I/O thread once the head is in, before any of the body is read: a refusal is the
  // answer, and the connection closes after it. Must be quick.
  std::function<std::optional<Response>(const Request& head)> screen;
  // On an I/O thread once the whole request is in: which workers run it. Must be quick.
  std::function<Lane(const Request&)> lane;
  // On a worker. Should not throw; what it throws answers 500.
  std::function<Response(Request&)> handle;
  // The answer for a request the server refuses itself (too large, malformed, encoded).
  std::function<Response(int status, std::string_view message)> refusal;
};

// Another socket listens on the address already.
class AddressInUse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AsyncServer {
 public:
  // Binds at once. Raises AddressInUse, or std::runtime_error for other failures (a bad
  // address or proxy address, TLS files that cannot be read).
  AsyncServer(ServerOptions options, Handlers handlers);
  // Stops.
  ~AsyncServer();
  AsyncServer(const AsyncServer&) = delete;
  AsyncServer& operator=(const AsyncServer&) = delete;

  void Start();
  // Stops taking connections, lets the requests under way finish and send their answers (a
  // few seconds at most for the sending), and closes the rest.
  void Stop() noexcept;
  int port() const noexcept;

  struct Impl;  // in the .cpp, with the connections that use it

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::http
