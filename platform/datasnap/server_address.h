#pragma once
// Inside the transport only: the application server's computer name with its optional port
// ("srvapp", "srvapp:8300", "127.0.0.1:8300", "[::1]:8300").
#include <string>

#include "platform/rtl/types.h"

namespace datasnap {

inline constexpr int kDefaultServerPort = 8211;

struct ServerAddress {
  std::string host;  // without brackets
  int port = kDefaultServerPort;
  // "host:port" as messages name the server ("[::1]:8211" for IPv6).
  std::string Text() const;
};

// Only a host name (letters, digits, '-', '.', '_'), an IPv4 address or a bracketed IPv6
// address, and a port 1-65535, are taken; anything else raises EOleException naming the text.
ServerAddress ParseServerAddress(rtl::StringView computerName);

}  // namespace datasnap
