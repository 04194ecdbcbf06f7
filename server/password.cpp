/*
 * Hashes and checks passwords through libsodium, calling InitSodium before each use of it.
 * VerifyAgainstNothing follows the same path as a real check, against a hash that belongs to no
 * user.
 */
#include "server/password.h"

#include <sodium.h>

#include <mutex>

#include "platform/rtl/exceptions.h"
#include "server/token.h"

namespace server {

std::string HashPassword(std::string_view password) {
  InitSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw rtl::EOutOfResources(u"No hay memoria para calcular el hash de la contraseña");
  return hash;
}

bool VerifyPassword(std::string_view password, std::string_view hash) {
  InitSodium();
  // crypto_pwhash_str_verify reads a NUL-terminated string of at most STRBYTES.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  // A string_view need not end in NUL, so the check reads a copy that does.
  const std::string terminated(hash);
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
