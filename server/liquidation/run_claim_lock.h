#pragma once
// The mark a run of one company and session keeps beside its SQLite database while it lives:
// the file "<database>-liq-<company>-<session>.lock", held with an open-file-description lock.
// The lock goes with the process, so a file found unlocked is what a run whose process died
// (killed, or its machine restarted) left behind: its claim can be taken over at once.
#include <memory>
#include <string>

#include "platform/rtl/types.h"

namespace server::liquidation {

class ClaimLockFile {
 public:
  enum class Outcome {
    Taken,             // no run had left its mark: the claim row decides
    TakenFromDeadRun,  // the mark of a run whose process died: its claim is free
    HeldByLiveRun,     // a live run of another connection holds it
    Unavailable,       // no file beside the database (in memory, no rights): the claim row decides
  };
  struct Attempt {
    std::unique_ptr<ClaimLockFile> lock;  // set for Taken and TakenFromDeadRun
    Outcome outcome;
  };

  enum class Mark {
    None,        // no file: nothing to tell
    LeftBehind,  // a file nobody holds: its run's process died
    Held,        // a live run holds it
  };
  // Looks without taking anything; never raises (a file it cannot look at is None).
  static Mark Peek(const std::string& database, rtl::SmallInt company, rtl::Integer session) noexcept;

  // Never raises: a failure to make or lock the file is Unavailable.
  static Attempt TryAcquire(const std::string& database, rtl::SmallInt company,
                            rtl::Integer session) noexcept;

  // Removes the file, then lets go of the lock.
  ~ClaimLockFile();
  // Lets go of the lock and leaves the file: the run could not record its end, and the next
  // claim of its company and session may take over at once.
  static void Abandon(std::unique_ptr<ClaimLockFile> lock) noexcept;
  ClaimLockFile(const ClaimLockFile&) = delete;
  ClaimLockFile& operator=(const ClaimLockFile&) = delete;

 private:
  ClaimLockFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_;
};

}  // namespace server::liquidation
