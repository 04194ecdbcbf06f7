/*
 * Takes a server name apart from the left: first the host, in brackets or up to the first colon,
 * then the port from what remains. Characters outside the permitted sets raise with the text as it
 * was given, so a returned address has a host and a port in range. Text() goes the other way and
 * puts the brackets back.
 */
#include "platform/datasnap/server_address.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace datasnap {

namespace {

[[noreturn]] void Invalid(rtl::StringView computerName) {
  throw rtl::EOleException(u"Nombre de servidor de aplicaciones no válido: \"" + rtl::String(computerName) +
                           u"\"");
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

bool IsIpv6Char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

}  // namespace

std::string ServerAddress::Text() const {
  // A colon can only come from the bracketed form, since IsHostChar refuses it, so it is enough to
  // tell IPv6 apart.
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ':' + std::to_string(port);
}

ServerAddress ParseServerAddress(rtl::StringView computerName) {
  const std::string text = rtl::ToUtf8(computerName);
  ServerAddress address;
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    // A closing bracket at index 1 means "[]", an empty host.
    if (close == std::string_view::npos || close == 1) Invalid(computerName);
    address.host = std::string(rest.substr(1, close - 1));
    for (char c : address.host)
      if (!IsIpv6Char(c)) Invalid(computerName);
    rest.remove_prefix(close + 1);
    if (!rest.empty() && rest.front() != ':') Invalid(computerName);
  } else {
    const auto colon = rest.find(':');
    address.host = std::string(rest.substr(0, colon));
    if (address.host.empty()) Invalid(computerName);
    for (char c : address.host)
      if (!IsHostChar(c)) Invalid(computerName);
    // The colon stays in the remainder, so both branches leave either nothing or text that starts
    // with ':'. "srvapp:8300" leaves ":8300"; "srvapp" leaves nothing and keeps the default port.
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon);
  }
  if (rest.empty()) return address;
  rest.remove_prefix(1);  // ':'
  // Five digits give 99999 at most, so the sum below cannot overflow before the range is checked.
  // A bare "srvapp:" is refused here.
  if (rest.empty() || rest.size() > 5) Invalid(computerName);
  int port = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') Invalid(computerName);
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) Invalid(computerName);
  address.port = port;
  return address;
}

}  // namespace datasnap
