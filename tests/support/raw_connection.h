#pragma once
// A bare TCP connection to a server on loopback, for what no HTTP library sends: heads cut
// short, bodies that never come, connections from another loopback address.
#include <chrono>
#include <string>

namespace test_support {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port from `source` (a 127.x.y.z address; empty: the system's pick).
  explicit RawConnection(int port, const std::string& source = {});
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::string& bytes);
  // What the server sent until it closed the connection; fails the test past `bound`.
  std::string ReadToClose(std::chrono::seconds bound = std::chrono::seconds(60));
  // True while the server keeps the connection open and has sent nothing on it.
  bool OpenAndQuiet();

 private:
  int fd_;
  bool connected_ = false;
};

// The status of an answer's first line, 0 when it has none.
int StatusOf(const std::string& answer);

}  // namespace test_support
