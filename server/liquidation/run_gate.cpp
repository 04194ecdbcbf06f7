#include "server/liquidation/run_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace server::liquidation {
namespace {

const std::string& GatePath() {
  static const std::string path = [] {
    const char* value = std::getenv(kRunGateVariable);
    return std::string(value ? value : "");
  }();
  return path;
}

}  // namespace

RunGate RunGate::ForRun() {
  const std::string& path = GatePath();
  if (path.empty()) return RunGate(-1);
  // Non-blocking, so that a FIFO without a writer neither blocks the open nor the reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return RunGate(-1);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
    ::close(fd);
    return RunGate(-1);
  }
  return RunGate(fd);
}

RunGate::~RunGate() { OpenForGood(); }

RunGate::RunGate(RunGate&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), passed_(std::exchange(other.passed_, false)) {}

void RunGate::OpenForGood() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RunGate::TryPass() noexcept {
  if (fd_ < 0) return true;
  if (std::exchange(passed_, false)) return true;
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return false;
    // End of file (no writer left) or a failure: the gate holds nothing more.
    OpenForGood();
    return true;
  }
}

void RunGate::Wait() noexcept {
  while (fd_ >= 0 && !passed_) {
    pollfd wanted{fd_, POLLIN, 0};
    if (::poll(&wanted, 1, -1) < 0 && errno != EINTR) {
      OpenForGood();
      return;
    }
    char byte = 0;
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1)
      passed_ = true;
    else if (got == 0 || (errno != EAGAIN && errno != EINTR))
      OpenForGood();
  }
}

}  // namespace server::liquidation
