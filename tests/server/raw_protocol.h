#pragma once
// The protocol's requests written by hand on bare connections, for what the client library
// never does: extra headers (a balancer's X-Forwarded-For), a connection from another loopback
// address, a client that leaves before its answer.
#include <string>

#include "platform/rtl/strings.h"

namespace server_test {

// A POST of `body` (JSON) to `path` of the server on `port`, with further header lines.
std::string PostRequest(int port, const std::string& path, const std::string& body,
                        const std::string& headers = {});

// Sends `request` on a new connection from `source` (empty: the system's pick) and returns the
// whole answer; the connection closes after it.
std::string Exchange(int port, const std::string& request, const std::string& source = {});

// The body of a whole (not chunked) answer.
std::string BodyOf(const std::string& answer);

struct RawLogin {
  std::string token;  // of the connection; empty when the connect failed
  int status = -1;    // ProgramLogin's
  std::string error;  // its error text
};

// Connects and calls ProgramLogin, each request with `headers` and from `source`.
RawLogin LogInRaw(int port, rtl::StringView user, rtl::StringView password, const std::string& headers = {},
                  const std::string& source = {});

}  // namespace server_test
