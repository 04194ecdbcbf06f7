#pragma once
// The echo application server (datasnap_echo_server) run as a child process, so a test can
// kill it while a call is in progress. Lines it prints are read with a timeout.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace datasnap_test {

class ChildServerProcess {
 public:
  // Starts the server and waits for its "port <n>" line.
  ChildServerProcess();
  // Kills it if it still runs, and reaps it.
  ~ChildServerProcess();
  ChildServerProcess(const ChildServerProcess&) = delete;
  ChildServerProcess& operator=(const ChildServerProcess&) = delete;

  int port() const noexcept { return port_; }
  std::u16string computerName() const;
  // Waits (blocking, without spinning) until the server prints `line`; false on timeout or end.
  bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
  void kill();

 private:
  bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string buffer_;
};

}  // namespace datasnap_test
