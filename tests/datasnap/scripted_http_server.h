#pragma once
// A bare HTTP/1.1 server on a loopback port for transport tests: it records every request it
// reads (which connection, its place on that connection, the path) and answers each as the
// test's script says, or closes the connection without a word, as a server does that drops an
// idle kept-alive connection or dies mid-call. Connections stay open between requests unless
// the request asks to close.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace datasnap_test {

class ScriptedHttpServer {
 public:
  struct Seen {
    int connection;    // 0, 1, ... in the order connections were accepted
    int onConnection;  // 0 for the first request on its connection
    std::string path;
    bool asksToClose;  // "Connection: close"
  };
  // A 200 answer with `body`, or, with `drop`, the connection closed without an answer. With
  // `cutAfter`, the answer is sent in chunks and the connection closed after that many bytes
  // of the body, as a server does that dies while it sends.
  struct Reply {
    bool drop = false;
    std::string body;
    std::size_t cutAfter = std::string::npos;
  };
  using Script = std::function<Reply(const Seen&)>;

  explicit ScriptedHttpServer(Script script);
  // Closes every connection and joins its threads.
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  // "127.0.0.1:<port>".
  std::u16string computerName() const;
  // Every request read so far, in order.
  std::vector<Seen> seen() const;
  // Closes every open connection, as a restart does; the port keeps listening.
  void closeConnections();

 private:
  void acceptLoop();
  void serve(int fd, int connection);

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  int connections_ = 0;
};

}  // namespace datasnap_test
