#pragma once
// Slows down guessing: after failed logins, attempts for the same user or from the same client
// address take turns, the first 0.25 s after the failure, each a delay after the one before,
// the delay doubling with each failure up to 4 s. An attempt whose turn would be further off
// than that is refused at once (guesses sent in parallel get one turn each, not one each at the
// same time). The counters live in the database (SV_INTEN), so every server process sees the
// same ones; a user's counter is cleared only by that user's own login, an address's only by
// time (a quiet quarter of an hour).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dac/connection.h"

namespace server {

class LoginThrottle {
 public:
  using Sleeper = std::function<void(std::chrono::milliseconds)>;
  // Milliseconds since 1970.
  using Now = std::function<std::int64_t()>;

  // `sleeper` waits out a turn (std::this_thread::sleep_for unless given another); `now` is the
  // system clock unless tests give another.
  explicit LoginThrottle(Sleeper sleeper = {}, Now now = {});

  // Takes the next turn of an attempt for `user` from `address` and waits for it through the
  // sleeper; false, with nothing taken, when that turn is too far off. `db` has no transaction.
  bool Wait(dac::Connection& db, std::string_view user, std::string_view address);
  // What Wait would wait now (0 without failures), taking nothing; -1 ms when it would refuse.
  std::chrono::milliseconds DelayFor(dac::Connection& db, std::string_view user, std::string_view address);
  void RecordFailure(dac::Connection& db, std::string_view user, std::string_view address);
  // Clears the user's counter; the address's stays.
  void RecordSuccess(dac::Connection& db, std::string_view user);

  static constexpr std::chrono::milliseconds kFirstDelay{250};
  static constexpr std::chrono::milliseconds kMaxDelay{4000};
  static constexpr std::chrono::minutes kForgetAfter{15};

 private:
  struct Counter {
    int failures = 0;
    std::int64_t last = 0;  // ms
    std::int64_t turn = 0;  // ms
  };
  std::chrono::milliseconds Take(dac::Connection& db, std::string_view user, std::string_view address,
                                 bool take);
  Counter Read(dac::Connection& db, const std::string& key, std::int64_t now);
  void Write(dac::Connection& db, const std::string& key, const Counter& counter);

  Sleeper sleeper_;
  Now now_;
};

}  // namespace server
