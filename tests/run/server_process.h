#pragma once
// insignias-server as a child process on a loopback port, serving one database; stopped with
// SIGTERM (and reaped) on destruction.
#include <filesystem>
#include <string>

namespace run_test {

class ServerProcess {
 public:
  // Starts the program on 127.0.0.1 `port` (0: a free one) and waits (up to 20 s) for the line
  // that names the port it took. Raises std::runtime_error when it does not come up.
  // `program` names another build of the server (a benchmark compares two).
  explicit ServerProcess(const std::string& database, int port = 0, const std::string& program = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // "127.0.0.1:<port>", the computer name a DCOM session names.
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  int pid() const { return pid_; }
  // SIGKILL, as a crash ends it, and reaped.
  void Kill() noexcept;

 private:
  void Stop() noexcept;

  std::filesystem::path folder_;
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace run_test
