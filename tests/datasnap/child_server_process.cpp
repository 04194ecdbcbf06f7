/*
 * Spawns the echo server with its standard output tied to a pipe and reads that pipe line by line
 * against a deadline. The constructor returns only once the port line has arrived, so port_ is set
 * in any object that exists. readLine serves the constructor and waitForLine from the same buffer_
 * and consumes what it returns, so waits must follow the order in which the server prints. Killing
 * resets pid_, which makes a later kill by the destructor a no-op.
 */
#include "child_server_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace datasnap_test {

ChildServerProcess::ChildServerProcess() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  const std::string program = std::string(INSIGNIAS_BINARY_DIR) + "/bin/datasnap_echo_server";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end, or read would not report end of file once the
  // child is dead.
  close(pipeFds[1]);
  out_ = pipeFds[0];
  if (rc != 0) {
    close(out_);
    throw std::runtime_error("cannot start " + program);
  }
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readLine(line, deadline)) {
    if (line.rfind("port ", 0) == 0) {
      port_ = std::stoi(line.substr(5));
      return;
    }
  }
  // The destructor does not run when a constructor throws, so the child and the pipe are released
  // here.
  kill();
  close(out_);
  throw std::runtime_error("the echo server did not start");
}

ChildServerProcess::~ChildServerProcess() {
  kill();
  if (out_ >= 0) close(out_);
}

std::u16string ChildServerProcess::computerName() const {
  const std::string text = "127.0.0.1:" + std::to_string(port_);
  return std::u16string(text.begin(), text.end());
}

void ChildServerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool ChildServerProcess::waitForLine(const std::string& wanted, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (readLine(line, deadline))
    if (line == wanted) return true;
  return false;
}

bool ChildServerProcess::readLine(std::string& line, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Whole milliseconds only: with 0.4 ms left the count is 0 and the wait ends. It also keeps
    // negative values from poll, where they mean no time limit.
    if (left.count() <= 0) return false;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[256];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace datasnap_test
