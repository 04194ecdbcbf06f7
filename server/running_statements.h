#pragma once
// The connections whose statements from outside are running now, so that a shutdown stops them
// all at once instead of waiting for each to end on its own.
#include <atomic>
#include <mutex>
#include <set>

#include "platform/dac/connection.h"

namespace server {

class RunningStatements {
 public:
  // Counts `connection` as running for as long as it lives; interrupts it at once when a stop
  // was already asked.
  class Entry {
   public:
    Entry(RunningStatements& owner, dac::Connection& connection);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    RunningStatements& owner_;
    dac::Connection& connection_;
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
