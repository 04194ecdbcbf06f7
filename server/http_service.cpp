#include "server/http_service.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/packet_stream_writer.h"
#include "platform/rtl/utf.h"
#include "server/http/async_server.h"
#include "server/http/request_screen.h"
#include "server/provider_query.h"

namespace server {
namespace {

using http::Request;
using http::Response;

Response Answer(int status, std::string body) {
  Response res;
  res.status = status;
  res.body = std::move(body);
  return res;
}

Response AnswerError(int status, const std::exception& error) {
  return Answer(status, datasnap::EncodeError(error));
}

Response AnswerError(int status, std::u16string_view message) {
  return Answer(status, datasnap::EncodeError("EOleException", message));
}

bool IsToken(std::string_view token) {
  return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Response MissingToken() {
  return AnswerError(401, u"Falta la cabecera X-Connection o no es un token de conexión");
}

// A provider's answer goes out in pieces of about this size while its rows are read, so the
// client decodes rows while the server reads the next ones.
constexpr std::size_t kAnswerPiece = 8 * 1024;

// Sends `answer` as its rows are read. Reading that fails halfway ends the answer with an
// error member, which the client raises for the whole answer. The answer (its connection and
// transaction) is let go as soon as the last piece is written or the client is gone.
Response SendRows(std::unique_ptr<ProviderAnswer> answer) {
  struct Stream {
    explicit Stream(std::unique_ptr<ProviderAnswer> a)
        : answer(std::move(a)), writer(answer->rows().fields()) {}
    std::unique_ptr<ProviderAnswer> answer;
    datasnap::PacketStreamWriter writer;
  };
  auto stream = std::make_shared<Stream>(std::move(answer));
  Response res;
  res.pieces = [stream](std::string& piece) {
    Stream& s = *stream;
    bool ended = false;
    try {
      StatementRows& rows = s.answer->rows();
      while (rows.has_row() && s.writer.Pending().size() < kAnswerPiece) rows.WriteRow(s.writer);
      if (!rows.has_row()) s.writer.End();
      ended = !rows.has_row();
    } catch (const std::exception& e) {
      s.writer.EndWithError(e);  // when even this fails, the client sees a lost connection
      ended = true;
    }
    if (ended) s.answer.reset();
    piece.assign(s.writer.Pending());
    s.writer.DropPending();
    return !ended;
  };
  return res;
}

// The throttle's delay owed by the call a worker of this service runs; -1: not in a handler.
thread_local std::chrono::milliseconds owed_delay{-1};

// Runs `handle` with the throttle's delays owed rather than slept, and puts them on its answer.
template <typename Handle>
Response OwingDelays(Handle&& handle) {
  owed_delay = std::chrono::milliseconds(0);
  Response res;
  try {
    res = handle();
  } catch (...) {
    owed_delay = std::chrono::milliseconds(-1);
    throw;
  }
  res.answer_after = owed_delay;
  owed_delay = std::chrono::milliseconds(-1);
  return res;
}

constexpr std::size_t kLargestPoll = 4096;

}  // namespace

LoginThrottle::Sleeper AnswerLaterSleeper() {
  return [](std::chrono::milliseconds delay) {
    if (owed_delay.count() >= 0)
      owed_delay += delay;
    else
      std::this_thread::sleep_for(delay);
  };
}

struct HttpService::Impl {
  AppServerCore& core;
  HttpServiceOptions options;
  http::ScreenRules rules;
  std::unique_ptr<http::AsyncServer> http;

  Impl(AppServerCore& c, HttpServiceOptions o) : core(c), options(std::move(o)) {
    rules.listen_host = options.host;
    rules.listen_port = options.port;
    rules.tls = !options.tls_cert.empty();
    rules.allowed_hosts = options.allowed_hosts;
    rules.allowed_origins = options.allowed_origins;
  }

  // Runs a handler: an unknown connection answers 401, any other failure the error body with
  // its class.
  template <typename Handle>
  static Response Guard(Handle&& handle) {
    try {
      return handle();
    } catch (const EUnknownConnection& e) {
      return AnswerError(401, e);
    } catch (const std::exception& e) {
      return AnswerError(200, e);
    } catch (...) {
      return AnswerError(200, u"Error interno del servidor de aplicaciones");
    }
  }

  // Decodes a body; a body out of protocol answers 400.
  template <typename Decode, typename Then>
  static Response Decoded(Decode&& decode, Then&& then) {
    decltype(decode()) request;
    try {
      request = decode();
    } catch (const std::exception& e) {
      return AnswerError(400, e);
    }
    return then(request);
  }

  Response Connect(const Request& req) {
    return Decoded([&] { return datasnap::DecodeConnectRequest(req.body); },
                   [&](const datasnap::ConnectRequest& request) {
                     return Guard([&] {
                       return Answer(200, datasnap::EncodeConnectAnswer(core.Connect(
                                              request.progId, request.classId, req.remote_address)));
                     });
                   });
  }

  Response Call(const Request& req) {
    const std::string token(req.Header("X-Connection"));
    if (!IsToken(token)) return MissingToken();
    return Decoded([&] { return datasnap::DecodeCallRequest(req.body); },
                   [&](datasnap::CallRequest& request) {
                     return Guard([&] {
                       return OwingDelays([&] {
                         const auto result =
                             core.Call(token, request.method, request.args, req.remote_address);
                         return Answer(200, datasnap::EncodeCallAnswer(result, request.args));
                       });
                     });
                   });
  }

  Response Records(const Request& req) {
    const std::string token(req.Header("X-Connection"));
    if (!IsToken(token)) return MissingToken();
    return Decoded([&] { return datasnap::DecodeRecordsRequest(req.body); },
                   [&](const datasnap::RecordsRequest& request) {
                     return Guard([&] {
                       return SendRows(core.OpenRecords(token, request.provider, request.commandText,
                                                        request.params, req.departure));
                     });
                   });
  }

  Response Disconnect(const Request& req) {
    const std::string token(req.Header("X-Connection"));
    if (!IsToken(token)) return MissingToken();
    return Guard([&] {
      core.Disconnect(token);
      return Answer(200, datasnap::EncodeEmptyObject());
    });
  }

  Response Health() {
    try {
      core.CheckWritable();
      return Answer(
          200, datasnap::EncodeHealthAnswer({"ok", options.version, std::string(core.database().kind())}));
    } catch (const std::exception& e) {
      return AnswerError(503, e);
    }
  }

  Response Handle(Request& req) {
    if (req.method == "POST") {
      if (req.path == "/ds/v1/connect") return Connect(req);
      if (req.path == "/ds/v1/call") return Call(req);
      if (req.path == "/ds/v1/records") return Records(req);
      if (req.path == "/ds/v1/disconnect") return Disconnect(req);
    } else if (req.method == "GET" && req.path == "/ds/v1/health") {
      return Health();
    }
    return AnswerError(404, u"Ruta desconocida");
  }

  // Polls are small; a call or records request is decoded here only to see what it asks for.
  static http::Lane LaneOf(const Request& req) {
    if (req.path == "/ds/v1/health") return http::Lane::Poll;
    if (req.body.size() > kLargestPoll) return http::Lane::General;
    try {
      if (req.path == "/ds/v1/call" && datasnap::DecodeCallRequest(req.body).method == u"Progreso")
        return http::Lane::Poll;
      if (req.path == "/ds/v1/records" && datasnap::DecodeRecordsRequest(req.body).provider == u"DtsPGnRgpro")
        return http::Lane::Poll;
    } catch (const std::exception&) {
    }
    return http::Lane::General;
  }

  http::Handlers Handlers() {
    http::Handlers h;
    h.screen = [this](const Request& head) -> std::optional<Response> {
      if (auto refusal = http::ScreenHead(rules, head))
        return AnswerError(refusal->status, rtl::FromUtf8(refusal->message));
      return std::nullopt;
    };
    h.lane = LaneOf;
    h.handle = [this](Request& req) { return Handle(req); };
    h.refusal = [](int status, std::string_view message) {
      return AnswerError(status, rtl::FromUtf8(message));
    };
    return h;
  }
};

std::size_t DefaultHttpThreads() noexcept {
  return std::max<std::size_t>(32, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

HttpService::HttpService(AppServerCore& core, HttpServiceOptions options)
    : impl_(std::make_unique<Impl>(core, std::move(options))) {
  const auto& o = impl_->options;
  http::ServerOptions server;
  server.host = o.host;
  server.port = o.port;
  server.workers = o.threads ? o.threads : DefaultHttpThreads();
  server.poll_workers = o.poll_threads;
  server.max_body = o.max_body;
  server.keep_alive = o.keep_alive;
  server.keep_alive_max_requests = o.keep_alive_max_requests;
  server.request_timeout = o.request_timeout;
  server.write_timeout = o.write_timeout;
  server.max_connections_per_client = o.max_connections_per_client;
  server.trusted_proxies = o.trusted_proxies;
  server.tls_cert = o.tls_cert;
  server.tls_key = o.tls_key;
  impl_->http = std::make_unique<http::AsyncServer>(server, impl_->Handlers());
  port_ = impl_->http->port();
  impl_->rules.listen_port = port_;
}

HttpService::~HttpService() { Stop(); }

void HttpService::Start() { impl_->http->Start(); }

void HttpService::Stop() noexcept {
  if (impl_ && impl_->http) impl_->http->Stop();
}

}  // namespace server
