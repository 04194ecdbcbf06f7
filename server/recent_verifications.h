#pragma once
// A password proved right a moment ago need not pay argon2id again: a run logs in twice within
// seconds (the form, then its worker) with the same password. What is kept of a success is a
// keyed BLAKE2b of the stored hash string and the password, under a key drawn at random when the
// process starts that never leaves its memory, for kKeepSeconds. It matches only the same
// password against the same stored hash (a changed password, a wrong one or another user's
// never match), so every failing or new login still takes the full check and its throttle.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace server {

class RecentVerifications {
 public:
  using Clock = std::chrono::steady_clock;
  using Verifier = std::function<bool(std::string_view password, std::string_view hash)>;

  static constexpr int kKeepSeconds = 60;
  static constexpr std::size_t kCapacity = 4096;  // successes kept at most; the oldest go first

  // `verify` is the full check (VerifyPassword), `now` the clock.
  explicit RecentVerifications(Verifier verify, std::function<Clock::time_point()> now = Clock::now);

  // True when `password` matches `hash`: at once for a success of the last kKeepSeconds, else by
  // the full check.
  bool Verify(std::string_view password, std::string_view hash);

  // The process's own, on VerifyPassword.
  static RecentVerifications& Process();

 private:
  using Tag = std::array<unsigned char, 32>;
  struct Entry {
    Tag tag;
    Clock::time_point until;
  };
  Tag TagOf(std::string_view password, std::string_view hash) const;

  Verifier verify_;
  std::function<Clock::time_point()> now_;
  std::array<unsigned char, 32> key_{};
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace server
