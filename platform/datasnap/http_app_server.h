#pragma once
// The application server on another computer, reached over the HTTP/JSON protocol
// (PROTOCOL.md): one server object, one session, for the proxy's life.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/api.h"
#include "platform/datasnap/app_server.h"

namespace datasnap {

struct PLATFORM_API HttpOptions {
  // To open a TCP connection.
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(5)};
  // To wait for an answer: long enough for a whole liquidation run inside one call.
  std::chrono::milliseconds readTimeout{std::chrono::hours(24)};
  // Largest answer body taken.
  std::size_t maxPayload = std::size_t{256} << 20;

  // The defaults, changed by the settings INSIGNIAS_SERVER_CONNECT_TIMEOUT and
  // INSIGNIAS_SERVER_READ_TIMEOUT (seconds) and INSIGNIAS_SERVER_MAX_PAYLOAD (bytes). A setting
  // that is not a positive number raises EOleException naming it.
  static HttpOptions FromEnvironment();
};

class PLATFORM_API HttpAppServer final : public IAppServer {
 public:
  // Asks the server on `computerName` ("host" or "host:port", port 8211 by default) for a
  // server object of the class. Raises EOleException naming the server when it cannot be
  // reached ("No se pudo conectar con el servidor de aplicaciones host:port: ..."), refuses
  // or answers out of protocol, or the server's own exception when it cannot make the object.
  HttpAppServer(rtl::StringView computerName, rtl::StringView progId, rtl::StringView classId,
                HttpOptions options = HttpOptions::FromEnvironment());
  // Ends the session on the server; never raises.
  ~HttpAppServer() override;

  // Reads (GetRecords, and the methods Progreso, BuscarFechaServidor and DiviPol) reuse one
  // kept-alive connection; when it turns out closed (an idle connection the server dropped, a
  // restarted server) the read is sent once more on a new connection, but not when the answer
  // was only late (the read timeout passed). Every other call gets a connection of its own and
  // is sent once, never repeated: a connection lost or a server gone during it raises EOleException "Se
  // perdió la conexión con el servidor de aplicaciones host:port: ...", whether or not the server did the
  // work. A token the server no longer knows (HTTP 401) raises EOleException saying the server refused the
  // connection.
  ole::Variant Invoke(const rtl::String& method, std::span<ole::Variant> args) override;
  data::DataPacket GetRecords(const rtl::String& provider, const rtl::String& commandText,
                              const data::TParams& params) override;

  // Ends the session on the server (errors are ignored); later calls raise EOleException.
  void Disconnect() noexcept;
  // "host:port", as messages name the server.
  const std::string& ServerText() const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace datasnap
