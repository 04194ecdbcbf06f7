#pragma once
// The secret that lets only the user who started `insignias ui` use its page: 32 random bytes
// as hex, printed once in the page's address and then kept by the browser as a cookie.
#include <string>
#include <string_view>

namespace host::ui {

class AccessToken {
 public:
  // A fresh token from libsodium's generator. Raises std::runtime_error when it cannot start.
  AccessToken();

  const std::string& text() const { return text_; }
  // Compares in constant time, so that the time of a refusal tells nothing about the token.
  bool Matches(std::string_view candidate) const;

 private:
  std::string text_;
};

}  // namespace host::ui
