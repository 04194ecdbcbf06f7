#pragma once
// Slows down guessing: after failed logins, the next attempt for the same user or from the same
// client address waits first, 0.25 s after one failure and doubling up to 4 s. Failures are
// forgotten after a quiet quarter of an hour or a successful login. Thread-safe; the memory it
// keeps is bounded.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Sleeper = std::function<void(std::chrono::milliseconds)>;

  // `sleeper` blocks the calling thread (std::this_thread::sleep_for unless tests give another).
  explicit LoginThrottle(Sleeper sleeper = {});

  // The wait due before an attempt for this user from this address.
  std::chrono::milliseconds DelayFor(std::string_view user, std::string_view address);
  // Blocks for DelayFor(user, address).
  void Wait(std::string_view user, std::string_view address);
  void RecordFailure(std::string_view user, std::string_view address);
  void RecordSuccess(std::string_view user, std::string_view address);

  static constexpr std::chrono::milliseconds kFirstDelay{250};
  static constexpr std::chrono::milliseconds kMaxDelay{4000};
  static constexpr std::chrono::minutes kForgetAfter{15};
  static constexpr std::size_t kMaxEntries = 10000;

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point last;
  };
  std::chrono::milliseconds DelayOf(const std::string& key, Clock::time_point now);
  void Fail(const std::string& key, Clock::time_point now);
  void Prune(Clock::time_point now);

  Sleeper sleeper_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace server
