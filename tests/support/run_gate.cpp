#include "support/run_gate.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "server/liquidation/run_gate.h"

namespace test_support {
namespace {

// Before main and before any thread: the run reads the setting once, whenever it first looks.
[[maybe_unused]] const bool kExported = [] {
  ::setenv(server::liquidation::kRunGateVariable, RunGate::Path().c_str(), 1);
  return true;
}();

std::runtime_error Failure(const std::string& what) {
  return std::runtime_error("run gate: " + what + " " + RunGate::Path().string() + ": " +
                            std::strerror(errno));
}

}  // namespace

std::filesystem::path RunGate::Path() {
  return std::filesystem::temp_directory_path() / ("insignias-run-gate-" + std::to_string(::getpid()));
}

RunGate::RunGate() {
  const std::string path = Path().string();
  ::unlink(path.c_str());  // a left-over of an earlier process with this number
  if (::mkfifo(path.c_str(), 0600) != 0) throw Failure("mkfifo");
  // Read and write: the open does not wait for a reader, and the FIFO keeps what is written
  // before a run opens it.
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    ::unlink(path.c_str());
    throw Failure("open");
  }
}

RunGate::~RunGate() {
  Open();
  ::unlink(Path().c_str());
}

void RunGate::Let(int employees) {
  if (fd_ < 0) return;
  const std::string bytes(static_cast<std::size_t>(employees), 'x');
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure("write");
    written += static_cast<std::size_t>(n);
  }
}

void RunGate::Open() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace test_support
