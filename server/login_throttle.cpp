#include "server/login_throttle.h"

#include <algorithm>
#include <thread>

namespace server {
namespace {

std::string UserKey(std::string_view user) {
  user = user.substr(0, 256);
  std::string key = "u:";
  for (char c : user) key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  while (key.size() > 2 && key.back() == ' ') key.pop_back();
  return key;
}

// An address from the transport is short; the bound keeps a key short whatever it is given.
std::string AddressKey(std::string_view address) { return "a:" + std::string(address.substr(0, 64)); }

}  // namespace

LoginThrottle::LoginThrottle(Sleeper sleeper) : sleeper_(std::move(sleeper)) {
  if (!sleeper_) sleeper_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

std::chrono::milliseconds LoginThrottle::DelayOf(const std::string& key, Clock::time_point now) {
  const auto found = entries_.find(key);
  if (found == entries_.end() || found->second.failures == 0) return {};
  if (now - found->second.last > kForgetAfter) {
    entries_.erase(found);
    return {};
  }
  auto delay = kFirstDelay;
  for (int i = 1; i < found->second.failures && delay < kMaxDelay; ++i) delay *= 2;
  return std::min(delay, kMaxDelay);
}

std::chrono::milliseconds LoginThrottle::DelayFor(std::string_view user, std::string_view address) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  return std::max(DelayOf(UserKey(user), now), DelayOf(AddressKey(address), now));
}

void LoginThrottle::Wait(std::string_view user, std::string_view address) {
  const auto delay = DelayFor(user, address);
  if (delay.count() > 0) sleeper_(delay);
}

void LoginThrottle::Fail(const std::string& key, Clock::time_point now) {
  auto& entry = entries_[key];
  if (now - entry.last > kForgetAfter) entry.failures = 0;
  // Counting stops where the delay stops growing.
  entry.failures = std::min(entry.failures + 1, 16);
  entry.last = now;
}

void LoginThrottle::Prune(Clock::time_point now) {
  if (entries_.size() <= kMaxEntries) return;
  std::erase_if(entries_, [&](const auto& e) { return now - e.second.last > kForgetAfter; });
  // Still too many: the oldest go first.
  while (entries_.size() > kMaxEntries) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.last < b.second.last;
    });
    entries_.erase(oldest);
  }
}

void LoginThrottle::RecordFailure(std::string_view user, std::string_view address) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  Fail(UserKey(user), now);
  Fail(AddressKey(address), now);
  Prune(now);
}

void LoginThrottle::RecordSuccess(std::string_view user, std::string_view address) {
  std::lock_guard lock(mutex_);
  entries_.erase(UserKey(user));
  entries_.erase(AddressKey(address));
}

}  // namespace server
