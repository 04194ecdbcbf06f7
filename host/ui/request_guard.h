#pragma once
// What every request to the page's server must show before anything else is done: the Host
// it was sent to (loopback with the server's own port, against DNS rebinding) and the access
// token (in the address's `token`, or in the cookie the first page set).
#include <optional>
#include <string>
#include <string_view>

#include "host/ui/access_token.h"

namespace host::ui {

inline constexpr std::string_view kTokenCookie = "insignias_ui";

// True for "127.0.0.1:PORT" and "localhost:PORT" (letter case ignored for the name).
bool IsOwnHost(std::string_view host_header, int port);

// The value of cookie `name` in a Cookie header, if present.
std::optional<std::string> CookieValue(std::string_view cookie_header, std::string_view name);

// The token a request carries: the query's `token`, else the cookie's.
bool Authorized(const AccessToken& token, std::string_view query_token, std::string_view cookie_header);

// The Set-Cookie value that keeps the token in the browser: HttpOnly, SameSite=Strict, the
// whole site, for the browser's session only.
std::string TokenCookie(const AccessToken& token);

}  // namespace host::ui
