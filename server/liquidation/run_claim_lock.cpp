#include "server/liquidation/run_claim_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace server::liquidation {
namespace {

// An open-file-description lock of the whole file: it conflicts with another descriptor's
// even in the same process, and closing some other descriptor of the file never drops it.
bool LockWhole(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

std::string PathOf(const std::string& database, rtl::SmallInt company, rtl::Integer session) {
  return database + "-liq-" + std::to_string(company) + "-" + std::to_string(session) + ".lock";
}

}  // namespace

ClaimLockFile::Mark ClaimLockFile::Peek(const std::string& database, rtl::SmallInt company,
                                        rtl::Integer session) noexcept {
  if (database.empty()) return Mark::None;
  try {
    const int fd = ::open(PathOf(database, company, session).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Mark::None;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &whole) == 0;
    ::close(fd);
    if (!asked) return Mark::None;
    return whole.l_type == F_UNLCK ? Mark::LeftBehind : Mark::Held;
  } catch (...) {
    return Mark::None;
  }
}

ClaimLockFile::Attempt ClaimLockFile::TryAcquire(const std::string& database, rtl::SmallInt company,
                                                 rtl::Integer session) noexcept {
  if (database.empty()) return {nullptr, Outcome::Unavailable};
  try {
    std::string path = PathOf(database, company, session);
    bool left_behind = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
      left_behind = true;
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) return {nullptr, Outcome::Unavailable};
    if (!LockWhole(fd)) {
      const int error = errno;
      ::close(fd);
      return {nullptr, error == EAGAIN || error == EACCES ? Outcome::HeldByLiveRun : Outcome::Unavailable};
    }
    std::unique_ptr<ClaimLockFile> lock(new ClaimLockFile(std::move(path), fd));
    return {std::move(lock), left_behind ? Outcome::TakenFromDeadRun : Outcome::Taken};
  } catch (...) {
    return {nullptr, Outcome::Unavailable};
  }
}

ClaimLockFile::~ClaimLockFile() {
  // Removed while still locked: whoever opens it later finds a new file, or none.
  if (!path_.empty()) ::unlink(path_.c_str());
  ::close(fd_);
}

void ClaimLockFile::Abandon(std::unique_ptr<ClaimLockFile> lock) noexcept {
  if (lock) lock->path_.clear();
}

}  // namespace server::liquidation
