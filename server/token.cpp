/*
 * Makes random connection tokens and the hashes they are filed under, both as hexadecimal text.
 * NewConnectionToken and TokenKey initialise libsodium themselves, so callers need no earlier
 * call.
 */
#include "server/token.h"

#include <sodium.h>

#include "platform/rtl/exceptions.h"

namespace server {
namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a terminating zero: 32 bytes take 65 characters here, and pop_back
  // leaves 64.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

}  // namespace

void InitSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw rtl::EOutOfResources(u"libsodium no se pudo iniciar");
}

std::string NewConnectionToken() {
  InitSodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  auto token = Hex(bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return token;
}

std::string TokenKey(std::string_view token) {
  InitSodium();
  unsigned char hash[32];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return Hex(hash, sizeof hash);
}

}  // namespace server
