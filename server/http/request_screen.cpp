#include "server/http/request_screen.h"

#include <algorithm>
#include <cctype>

#include <boost/asio/ip/address.hpp>

namespace server::http {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct HostPort {
  std::string name;  // lower case; an IPv6 address without its brackets
  int port = -1;     // -1: none written
};

// "name", "name:port", "[v6]" or "[v6]:port"; nothing when it is none of these.
std::optional<HostPort> SplitHost(std::string_view text) {
  HostPort split;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    split.name = Lower(text.substr(1, close - 1));
    rest = text.substr(close + 1);
  } else {
    const auto colon = text.find(':');
    split.name = Lower(text.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  if (split.name.empty()) return std::nullopt;
  if (!rest.empty()) {
    if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return std::nullopt;
    rest.remove_prefix(1);
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    split.port = std::stoi(std::string(rest));
  }
  return split;
}

bool IsIpAddress(const std::string& name) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(name, ec);
  return !ec;
}

bool IsLoopbackName(const std::string& name) {
  return name == "localhost" || name == "::1" || name.starts_with("127.");
}

}  // namespace

bool IsAllowedHost(const ScreenRules& rules, std::string_view host_header) {
  const auto host = SplitHost(Trim(host_header));
  if (!host) return false;
  const int port = host->port >= 0 ? host->port : (rules.tls ? 443 : 80);
  for (const auto& allowed : rules.allowed_hosts) {
    const auto entry = SplitHost(allowed);
    if (entry && entry->name == host->name && (entry->port < 0 || entry->port == port)) return true;
  }
  if (port != rules.listen_port) return false;
  const std::string listen = Lower(rules.listen_host);
  if (host->name == listen) return true;
  if (IsLoopbackName(listen))
    return IsLoopbackName(host->name) && (host->name == "localhost" || IsIpAddress(host->name));
  if (listen == "0.0.0.0" || listen == "::") return IsIpAddress(host->name);
  return false;
}

std::optional<Refusal> ScreenHead(const ScreenRules& rules, const Request& head) {
  if (!head.HasHeader("Host"))
    return Refusal{400, "Falta la cabecera Host: el cliente debe nombrar el servidor al que llama"};
  if (!IsAllowedHost(rules, head.Header("Host")))
    return Refusal{403, "Este servidor no atiende al nombre '" + std::string(head.Header("Host")) +
                            "': llame a su dirección o añada el nombre con --allowed-host"};
  if (head.HasHeader("Origin")) {
    const std::string origin = Lower(Trim(head.Header("Origin")));
    const bool allowed = std::any_of(rules.allowed_origins.begin(), rules.allowed_origins.end(),
                                     [&](const std::string& o) { return Lower(o) == origin; });
    if (!allowed)
      return Refusal{403, "Origen no admitido: '" + std::string(head.Header("Origin")) +
                              "' (admita una página con --allowed-origin)"};
  }
  if (head.method == "POST") {
    const auto type = head.Header("Content-Type");
    if (Lower(Trim(type.substr(0, type.find(';')))) != "application/json")
      return Refusal{415, "El cuerpo debe ser JSON: envíe Content-Type: application/json"};
  }
  return std::nullopt;
}

}  // namespace server::http
