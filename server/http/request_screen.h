#pragma once
// What a request's head must show before its body is read: a Host this server answers to (a
// page in a browser that reaches a loopback server through a name of its own, DNS rebinding,
// is refused), no Origin but the allowed ones (a browser sends it on cross-site requests), and
// JSON for every body.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/message.h"

namespace server::http {

struct ScreenRules {
  std::string listen_host;  // as given to --listen: an IP address or "localhost"
  int listen_port = 0;
  bool tls = false;
  // NAME (any port) or NAME:PORT, e.g. the load balancer's name as clients write it.
  std::vector<std::string> allowed_hosts;
  // SCHEME://HOST[:PORT], compared whole.
  std::vector<std::string> allowed_origins;
};

struct Refusal {
  int status;
  std::string message;  // Spanish, says what to do
};

// True when the Host header names this server: the listening address with its port; on
// loopback also localhost, 127.0.0.1 and [::1]; listening on every address, any IP address
// with the port; or one of the allowed hosts.
bool IsAllowedHost(const ScreenRules& rules, std::string_view host_header);

// Why the head of a request is refused, or nothing when it may be read on.
std::optional<Refusal> ScreenHead(const ScreenRules& rules, const Request& head);

}  // namespace server::http
