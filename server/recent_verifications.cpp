#include "server/recent_verifications.h"

#include <sodium.h>

#include <algorithm>

#include "server/password.h"
#include "server/token.h"

namespace server {

RecentVerifications::RecentVerifications(Verifier verify, std::function<Clock::time_point()> now)
    : verify_(std::move(verify)), now_(std::move(now)) {
  InitSodium();
  randombytes_buf(key_.data(), key_.size());
}

RecentVerifications::Tag RecentVerifications::TagOf(std::string_view password, std::string_view hash) const {
  // The hash string never holds a NUL, so the two parts cannot be shifted into each other.
  crypto_generichash_state state;
  crypto_generichash_init(&state, key_.data(), key_.size(), 32);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(hash.data()), hash.size());
  const unsigned char separator = 0;
  crypto_generichash_update(&state, &separator, 1);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()), password.size());
  Tag tag{};
  crypto_generichash_final(&state, tag.data(), tag.size());
  return tag;
}

bool RecentVerifications::Verify(std::string_view password, std::string_view hash) {
  const Tag tag = TagOf(password, hash);
  {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    std::erase_if(entries_, [&](const Entry& e) { return e.until <= now; });
    for (const Entry& e : entries_)
      if (sodium_memcmp(e.tag.data(), tag.data(), tag.size()) == 0) return true;
  }
  if (!verify_(password, hash)) return false;
  std::lock_guard lock(mutex_);
  if (entries_.size() >= kCapacity) entries_.erase(entries_.begin());
  entries_.push_back({tag, now_() + std::chrono::seconds(kKeepSeconds)});
  return true;
}

RecentVerifications& RecentVerifications::Process() {
  static RecentVerifications process(VerifyPassword);
  return process;
}

}  // namespace server
