#include "host/ui/access_token.h"

#include <sodium.h>

#include <stdexcept>

namespace host::ui {

AccessToken::AccessToken() {
  if (sodium_init() < 0) throw std::runtime_error("no se pudo iniciar libsodium");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  text_ = hex;
}

bool AccessToken::Matches(std::string_view candidate) const {
  // The length is public (always 64); only the contents are compared in constant time.
  if (candidate.size() != text_.size()) return false;
  return sodium_memcmp(candidate.data(), text_.data(), text_.size()) == 0;
}

}  // namespace host::ui
