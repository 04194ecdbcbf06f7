/*
 * Checks a request's Host and access token using only the texts it is given, and writes the cookie
 * that carries the token. TokenCookie and Authorized share the cookie's name, so what one sets the
 * other finds through CookieValue.
 */
#include "host/ui/request_guard.h"

#include <algorithm>
#include <cctype>

namespace host::ui {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for negative char values.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool IsOwnHost(std::string_view host_header, int port) {
  const std::string suffix = ":" + std::to_string(port);
  // The port is required and so is a name before it: for port 8080, "localhost" and ":8080" both
  // fail.
  if (host_header.size() <= suffix.size() || !host_header.ends_with(suffix)) return false;
  const std::string_view name = host_header.substr(0, host_header.size() - suffix.size());
  return name == "127.0.0.1" || SameLetters(name, "localhost");
}

std::optional<std::string> CookieValue(std::string_view cookie_header, std::string_view name) {
  while (!cookie_header.empty()) {
    const auto end = cookie_header.find(';');
    const std::string_view pair = Trim(cookie_header.substr(0, end));
    const auto equals = pair.find('=');
    // The name must match whole and in the same letter case; the first match wins.
    if (equals != std::string_view::npos && Trim(pair.substr(0, equals)) == name)
      return std::string(Trim(pair.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    cookie_header.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool Authorized(const AccessToken& token, std::string_view query_token, std::string_view cookie_header) {
  // A token in the query decides alone: a wrong one is refused even when the cookie is good.
  if (!query_token.empty()) return token.Matches(query_token);
  const auto cookie = CookieValue(cookie_header, kTokenCookie);
  return cookie && token.Matches(*cookie);
}

std::string TokenCookie(const AccessToken& token) {
  return std::string(kTokenCookie) + "=" + token.text() + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace host::ui
