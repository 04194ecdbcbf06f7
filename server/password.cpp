#include "server/password.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/rtl/exceptions.h"
#include "server/token.h"

namespace server {
namespace {

// The turns of argon2id in the process: its memory, not the number of callers, is what is bounded.
class PasswordSlots {
 public:
  static PasswordSlots& Instance() {
    static PasswordSlots slots;
    return slots;
  }
  void SetLimit(int limit) {
    std::lock_guard lock(mutex_);
    limit_ = std::max(1, limit);
    freed_.notify_all();
  }
  void Acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return in_use_ < limit_; });
    ++in_use_;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    --in_use_;
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  int limit_ = 4;
  int in_use_ = 0;
};

class PasswordSlot {
 public:
  PasswordSlot() { PasswordSlots::Instance().Acquire(); }
  ~PasswordSlot() { PasswordSlots::Instance().Release(); }
  PasswordSlot(const PasswordSlot&) = delete;
  PasswordSlot& operator=(const PasswordSlot&) = delete;
};

}  // namespace

void LimitConcurrentPasswordChecks(int checks) { PasswordSlots::Instance().SetLimit(checks); }

std::string HashPassword(std::string_view password) {
  InitSodium();
  char hash[crypto_pwhash_STRBYTES];
  PasswordSlot slot;
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw rtl::EOutOfResources(u"No hay memoria para calcular el hash de la contraseña");
  return hash;
}

bool VerifyPassword(std::string_view password, std::string_view hash) {
  InitSodium();
  // crypto_pwhash_str_verify reads a NUL-terminated string of at most STRBYTES.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  const std::string terminated(hash);
  PasswordSlot slot;
  return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

void VerifyAgainstNothing(std::string_view password) {
  static std::once_flag once;
  static std::string dummy;
  // Made once and kept, because hashing again in each call would add to the time of the
  // verification.
  std::call_once(once, [] { dummy = HashPassword("una contraseña que nadie tiene"); });
  (void)VerifyPassword(password, dummy);
}

}  // namespace server
