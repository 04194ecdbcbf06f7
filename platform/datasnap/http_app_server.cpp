#include "platform/datasnap/http_app_server.h"

#include <httplib.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/packet_stream_decoder.h"
#include "platform/datasnap/server_address.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace datasnap {

namespace {

constexpr char kConnectPath[] = "/ds/v1/connect";
constexpr char kCallPath[] = "/ds/v1/call";
constexpr char kRecordsPath[] = "/ds/v1/records";
constexpr char kDisconnectPath[] = "/ds/v1/disconnect";
constexpr std::size_t kMaxTokenLength = 512;

// How a request travels. Reads are safe to send twice and go over a kept-alive connection;
// everything else gets a connection of its own and is never sent twice.
enum class Request { Connect, Call, Read, Disconnect };

bool Repeatable(Request kind) noexcept { return kind == Request::Read || kind == Request::Disconnect; }

// Methods that only read: sending one twice changes nothing on the server.
bool IsReadMethod(rtl::StringView method) noexcept {
  static constexpr std::u16string_view kReads[] = {u"Progreso", u"BuscarFechaServidor", u"DiviPol"};
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (const std::u16string_view name : kReads) {
    if (name.size() != method.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == lower(method[i]);
    if (same) return true;
  }
  return false;
}

std::optional<double> PositiveSetting(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (*end != '\0' || !std::isfinite(v) || v <= 0)
    throw rtl::EOleException(u"Valor no válido para " + rtl::FromUtf8(name) + u": \"" + rtl::FromUtf8(text) +
                             u"\"");
  return v;
}

std::chrono::milliseconds Seconds(double s) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(s, 1e9) * 1000.0));
}

// The token goes back in a header: only plain characters, so a server cannot inject headers.
bool IsPlainToken(std::string_view token) {
  if (token.empty() || token.size() > kMaxTokenLength) return false;
  for (char c : token) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

const char16_t* Describe(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return u"no se pudo abrir la conexión";
    case httplib::Error::ConnectionTimeout:
      return u"se agotó el tiempo para abrir la conexión";
    case httplib::Error::Read:
      return u"no llegó la respuesta (el servidor cerró la conexión o no respondió a tiempo)";
    case httplib::Error::Write:
      return u"no se pudo enviar la petición";
    case httplib::Error::Canceled:
      return u"la respuesta se interrumpió";
    default:
      return u"error de comunicación";
  }
}

void SetTimeout(httplib::Client& client, std::chrono::milliseconds connect, std::chrono::milliseconds read) {
  const auto split = [](std::chrono::milliseconds ms) {
    return std::pair<time_t, time_t>(static_cast<time_t>(ms.count() / 1000),
                                     static_cast<time_t>((ms.count() % 1000) * 1000));
  };
  const auto [cs, cus] = split(connect);
  const auto [rs, rus] = split(read);
  client.set_connection_timeout(cs, cus);
  client.set_read_timeout(rs, rus);
  client.set_write_timeout(rs, rus);
}

}  // namespace

HttpOptions HttpOptions::FromEnvironment() {
  HttpOptions options;
  if (const auto v = PositiveSetting("INSIGNIAS_SERVER_CONNECT_TIMEOUT"))
    options.connectTimeout = Seconds(*v);
  if (const auto v = PositiveSetting("INSIGNIAS_SERVER_READ_TIMEOUT")) options.readTimeout = Seconds(*v);
  if (const auto v = PositiveSetting("INSIGNIAS_SERVER_MAX_PAYLOAD"))
    options.maxPayload = static_cast<std::size_t>(std::min(*v, 1e15));
  return options;
}

struct HttpAppServer::Impl {
  Impl(ServerAddress a, HttpOptions o)
      : address(std::move(a)),
        text(address.Text()),
        options(o),
        pooled(address.host, address.port),
        single(address.host, address.port) {
    pooled.set_keep_alive(true);
    // A kept-alive socket the server has just closed could fail a request after the server
    // took it; a request that must not be sent twice never rides on one.
    single.set_keep_alive(false);
    pooled.set_tcp_nodelay(true);
    single.set_tcp_nodelay(true);
  }

  // Opening and ending a session are short: a server that takes the connection but does not
  // answer must not hold the caller for a whole run's timeout.
  std::chrono::milliseconds SessionTimeout() const {
    return std::min(options.readTimeout, std::max(options.connectTimeout, std::chrono::milliseconds(30000)));
  }

  // Sends one request and gives the body of a 200 answer. Every transport failure raises. A
  // repeatable request that fails on a kept-alive connection before any answer came (the
  // server closed it while it was idle, or restarted) is sent once more on a new connection.
  // `onReceived` sees the body so far each time a piece of it arrives. The body given back is
  // valid until the next request.
  std::string_view Post(const char* path, std::string body, Request kind,
                        const std::function<void(std::string_view)>& onReceived = {}) {
    httplib::Client& client = Repeatable(kind) ? pooled : single;
    const std::chrono::milliseconds readTimeout =
        kind == Request::Call || kind == Request::Read ? options.readTimeout : SessionTimeout();
    SetTimeout(client, options.connectTimeout, readTimeout);
    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.body = std::move(body);
    request.set_header("Content-Type", "application/json");
    if (!token.empty()) request.set_header("X-Connection", token);
    // One buffer for every answer, so a large one is not allocated and given back each time;
    // one that grew past the usual size of an answer is let go.
    std::string& received = answer;
    received.clear();
    if (received.capacity() > kKeptAnswerCapacity) received = std::string();
    bool tooLarge = false;
    bool answered = false;
    bool response_ok = false;
    request.response_handler = [&](const httplib::Response& response) {
      answered = true;
      response_ok = response.status == 200;
      if (response.has_header("Content-Length")) {
        const auto length = response.get_header_value<std::uint64_t>("Content-Length");
        if (length > options.maxPayload) {
          tooLarge = true;
          return false;
        }
        received.reserve(static_cast<std::size_t>(length));
      }
      return true;
    };
    request.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
      if (received.size() + size > options.maxPayload) {
        tooLarge = true;
        return false;
      }
      received.append(data, size);
      if (onReceived && response_ok) onReceived(received);
      return true;
    };
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const bool reused = Repeatable(kind) && client.is_socket_open();
    const auto start = std::chrono::steady_clock::now();
    bool sent = client.send(request, response, error);
    // A closed connection fails at once; a server that did not answer in time is not asked again.
    const bool stale = reused && !answered && std::chrono::steady_clock::now() - start < readTimeout &&
                       (error == httplib::Error::Read || error == httplib::Error::Write);
    if (!sent && stale) {
      received.clear();
      response = httplib::Response();
      error = httplib::Error::Success;
      sent = client.send(request, response, error);
    }
    if (tooLarge)
      throw rtl::EOleException(u"La respuesta del servidor de aplicaciones " + rtl::FromUtf8(text) +
                               u" supera el límite de " + rtl::FromUtf8(std::to_string(options.maxPayload)) +
                               u" bytes");
    if (!sent) {
      const rtl::String lead = kind == Request::Connect
                                   ? u"No se pudo conectar con el servidor de aplicaciones "
                                   : u"Se perdió la conexión con el servidor de aplicaciones ";
      throw rtl::EOleException(lead + rtl::FromUtf8(text) + u": " + Describe(error));
    }
    if (response.status == 200) return received;
    RaiseStatus(response.status, received);
  }

  [[noreturn]] void RaiseStatus(int status, const std::string& body) const {
    const rtl::String server = rtl::FromUtf8(text);
    if (status == 401) {
      rtl::String detail;
      try {
        RaiseIfErrorBody(body);
      } catch (const rtl::Exception& e) {
        detail = u": " + e.Message();
      }
      throw rtl::EOleException(u"El servidor de aplicaciones " + server + u" rechazó la conexión" + detail);
    }
    // The server's own error body says what went wrong; its class comes through.
    try {
      RaiseIfErrorBody(body);
    } catch (const EProtocolError&) {
    }
    throw rtl::EOleException(u"El servidor de aplicaciones " + server + u" respondió HTTP " +
                             rtl::FromUtf8(std::to_string(status)));
  }

  // Decodes a 200 answer; a body out of protocol names the server.
  template <typename Decode>
  auto Answer(Decode decode) const {
    try {
      return decode();
    } catch (const EProtocolError& e) {
      throw EProtocolError(u"Respuesta no válida del servidor de aplicaciones " + rtl::FromUtf8(text) +
                           u": " + e.Message());
    }
  }

  void CheckOpen() const {
    if (token.empty())
      throw rtl::EOleException(u"La conexión con el servidor de aplicaciones " + rtl::FromUtf8(text) +
                               u" está cerrada");
  }

  ServerAddress address;
  std::string text;
  HttpOptions options;
  httplib::Client pooled;  // kept alive between requests that may be sent twice
  httplib::Client single;  // a new connection for each request that must not be
  std::string answer;      // the body of the last answer
  static constexpr std::size_t kKeptAnswerCapacity = 1 << 20;
  std::string token;
};

HttpAppServer::HttpAppServer(rtl::StringView computerName, rtl::StringView progId, rtl::StringView classId,
                             HttpOptions options)
    : impl_(std::make_unique<Impl>(ParseServerAddress(computerName), options)) {
  const std::string_view body = impl_->Post(
      kConnectPath, EncodeConnectRequest(ConnectRequest{rtl::String(progId), rtl::String(classId)}),
      Request::Connect);
  std::string token = impl_->Answer([&] { return DecodeConnectAnswer(body); });
  if (!IsPlainToken(token))
    throw EProtocolError(u"Respuesta no válida del servidor de aplicaciones " + rtl::FromUtf8(impl_->text) +
                         u": testigo de conexión no válido");
  impl_->token = std::move(token);
}

HttpAppServer::~HttpAppServer() { Disconnect(); }

ole::Variant HttpAppServer::Invoke(const rtl::String& method, std::span<ole::Variant> args) {
  impl_->CheckOpen();
  const std::span<const ole::Variant> sent(args.data(), args.size());
  const std::string_view body = impl_->Post(kCallPath, EncodeCallRequest(method, sent),
                                            IsReadMethod(method) ? Request::Read : Request::Call);
  CallAnswer answer = impl_->Answer([&] {
    CallAnswer a = DecodeCallAnswer(body);
    if (a.args.size() != args.size())
      throw EProtocolError(u"devolvió " + rtl::FromUtf8(std::to_string(a.args.size())) + u" argumentos de " +
                           rtl::FromUtf8(std::to_string(args.size())));
    return a;
  });
  for (std::size_t i = 0; i < args.size(); ++i) args[i] = std::move(answer.args[i]);
  return std::move(answer.result);
}

data::DataPacket HttpAppServer::GetRecords(const rtl::String& provider, const rtl::String& commandText,
                                           const data::TParams& params) {
  impl_->CheckOpen();
  // Rows are decoded as they arrive, while the server still reads the rest.
  PacketStreamDecoder decoder;
  const std::string_view body =
      impl_->Post(kRecordsPath, EncodeRecordsRequest(provider, commandText, params), Request::Read,
                  [&](std::string_view received) { decoder.Feed(received); });
  return impl_->Answer([&] { return decoder.Finish(body); });
}

void HttpAppServer::Disconnect() noexcept {
  if (impl_->token.empty()) return;
  try {
    impl_->Post(kDisconnectPath, EncodeEmptyObject(), Request::Disconnect);
  } catch (...) {
  }
  impl_->token.clear();
  // Nothing more will travel: the server's worker need not wait out the idle connection.
  impl_->pooled.stop();
}

const std::string& HttpAppServer::ServerText() const noexcept { return impl_->text; }

}  // namespace datasnap
