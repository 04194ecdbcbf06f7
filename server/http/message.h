#pragma once
// One request as the server read it, and the answer a handler gives for it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http/departure.h"

namespace server::http {

struct Request {
  std::string method;  // "GET", "POST" ...
  std::string path;    // the target without its query
  std::string query;   // what follows the target's '?', as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remote_address;  // the peer's IP address as text
  // Set by the server for a request whose handler runs: told when the client leaves meanwhile.
  std::shared_ptr<Departure> departure;

  // The value of header `name` (letter case ignored), empty when absent.
  std::string_view Header(std::string_view name) const noexcept;
  bool HasHeader(std::string_view name) const noexcept;
};

// Writes the next piece of a streamed answer into `piece` (which comes in empty) and returns
// false once that piece was the last. It may throw only before the first piece.
using PieceWriter = std::function<bool(std::string& piece)>;

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;    // a whole answer, sent with Content-Length
  PieceWriter pieces;  // set: a chunked answer, each piece sent as it is written
  // The answer leaves only after this long, without a worker waiting for it (a throttled login).
  std::chrono::milliseconds answer_after{0};
  // Further headers; every header goes out sorted by name as cpp-httplib sent them.
  std::vector<std::pair<std::string, std::string>> headers;
};

// The decoded value of `name` in a query ("a=1&b=x%20y"), if present.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

}  // namespace server::http
