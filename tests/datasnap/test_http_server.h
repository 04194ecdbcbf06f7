#pragma once
// A tiny application server for tests: serves the HTTP/JSON protocol on a loopback port with
// one server object per connection, made by a factory, through the shared codec. A test may
// make an endpoint answer a canned body instead, or make the server forget its sessions.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/datasnap/class_registry.h"

namespace httplib {
class Server;
}

namespace datasnap_test {

class TestHttpServer {
 public:
  explicit TestHttpServer(datasnap::ServerFactory factory);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const noexcept { return port_; }
  // "127.0.0.1:<port>", as a connection's ComputerName.
  std::u16string computerName() const;

  // From now on `path` (e.g. "/ds/v1/call") answers `body` with `status`.
  void cannedAnswer(const std::string& path, int status, std::string body);
  // Every token issued so far becomes unknown (the next call gets 401).
  void dropSessions();
  int openSessions() const;

 private:
  struct Canned {
    int status;
    std::string body;
  };
  struct Session;

  void route();
  std::shared_ptr<Session> find(const std::string& token) const;
  bool canned(const std::string& path, int& status, std::string& body) const;

  datasnap::ServerFactory factory_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  std::map<std::string, Canned> canned_;
  unsigned long long nextToken_ = 0;
};

}  // namespace datasnap_test
