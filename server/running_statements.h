#pragma once
// The connections whose statements from outside are running now, so that a shutdown stops them
// all at once instead of waiting for each to end on its own, and each stops at once when the
// client that asked for it leaves.
#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "platform/dac/connection.h"
#include "server/http/departure.h"

namespace server {

class RunningStatements {
 public:
  // Counts `connection` as running for as long as it lives; interrupts it at once when a stop
  // was already asked, and when the client of `departure` (if any) leaves or has left.
  class Entry {
   public:
    Entry(RunningStatements& owner, dac::Connection& connection,
          std::shared_ptr<http::Departure> departure = nullptr);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // True once the statement was interrupted because its client left.
    bool client_left() const noexcept { return client_left_; }

   private:
    RunningStatements& owner_;
    dac::Connection& connection_;
    std::atomic<bool> client_left_{false};
    http::Departure::Watch leaving_;  // last: gone before the rest
  };

  // Interrupts every statement running now or started from now on.
  void StopAll() noexcept;
  bool stopping() const noexcept { return stopping_; }

 private:
  std::mutex mutex_;
  std::set<dac::Connection*> running_;
  std::atomic<bool> stopping_{false};
};

}  // namespace server
