#include "server/http_service.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/packet_stream_writer.h"
#include "platform/rtl/utf.h"
#include "server/provider_query.h"

namespace server {
namespace {

constexpr const char* kJson = "application/json";

void Answer(httplib::Response& res, int status, std::string body) {
  res.status = status;
  // Moved in: set_content would copy a packet of a million rows.
  res.body = std::move(body);
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", kJson);
}

void AnswerError(httplib::Response& res, int status, const std::exception& error) {
  Answer(res, status, datasnap::EncodeError(error));
}

void AnswerError(httplib::Response& res, int status, std::u16string_view message) {
  Answer(res, status, datasnap::EncodeError("EOleException", message));
}

bool IsToken(const std::string& token) {
  return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The connection token of a request, or empty after answering 401.
std::string TokenOf(const httplib::Request& req, httplib::Response& res) {
  auto token = req.get_header_value("X-Connection");
  if (!IsToken(token)) {
    AnswerError(res, 401, u"Falta la cabecera X-Connection o no es un token de conexión");
    return {};
  }
  return token;
}

// A provider's answer goes out in pieces of about this size while its rows are read, so the
// client decodes rows while the server reads the next ones.
constexpr std::size_t kAnswerPiece = 8 * 1024;

// Sends `answer` as its rows are read. Reading that fails halfway ends the answer with an
// error member, which the client raises for the whole answer. The answer (its connection and
// transaction) is let go as soon as the last piece is written or the client is gone.
void SendRows(httplib::Response& res, std::unique_ptr<ProviderAnswer> answer) {
  struct Stream {
    explicit Stream(std::unique_ptr<ProviderAnswer> a)
        : answer(std::move(a)), writer(answer->rows().fields()) {}
    std::unique_ptr<ProviderAnswer> answer;
    datasnap::PacketStreamWriter writer;
    bool ended = false;
  };
  auto stream = std::make_shared<Stream>(std::move(answer));
  res.status = 200;
  res.headers.erase("Content-Type");
  res.set_chunked_content_provider(
      kJson,
      [stream](std::size_t, httplib::DataSink& sink) {
        Stream& s = *stream;
        if (!s.answer) return false;
        try {
          try {
            StatementRows& rows = s.answer->rows();
            while (rows.has_row() && s.writer.Pending().size() < kAnswerPiece) rows.WriteRow(s.writer);
            if (!rows.has_row()) s.writer.End();
            s.ended = !rows.has_row();
          } catch (const std::exception& e) {
            s.writer.EndWithError(e);
            s.ended = true;
          }
        } catch (...) {
          return false;  // not even the error could be written: the client sees a lost connection
        }
        if (s.ended) s.answer.reset();
        const std::string_view piece = s.writer.Pending();
        if (!sink.write(piece.data(), piece.size())) return false;
        s.writer.DropPending();
        if (s.ended) sink.done();
        return true;
      },
      [stream](bool) { stream->answer.reset(); });
}

}  // namespace

struct HttpService::Impl {
  AppServerCore& core;
  HttpServiceOptions options;
  std::unique_ptr<httplib::Server> http;
  std::thread thread;
  std::atomic<bool> finished{false};

  Impl(AppServerCore& c, HttpServiceOptions o) : core(c), options(std::move(o)) {}

  // Runs a handler: a body out of protocol answers 400, an unknown connection 401, any other
  // failure the error body with its class.
  template <typename Handle>
  void Guard(httplib::Response& res, Handle&& handle) {
    try {
      handle();
    } catch (const EUnknownConnection& e) {
      AnswerError(res, 401, e);
    } catch (const std::exception& e) {
      AnswerError(res, 200, e);
    } catch (...) {
      AnswerError(res, 200, u"Error interno del servidor de aplicaciones");
    }
  }

  // Decodes a body; false after answering 400.
  template <typename Decode>
  static bool Decoded(httplib::Response& res, Decode&& decode) {
    try {
      decode();
      return true;
    } catch (const std::exception& e) {
      AnswerError(res, 400, e);
      return false;
    }
  }

  void Routes() {
    http->Post("/ds/v1/connect", [this](const httplib::Request& req, httplib::Response& res) {
      datasnap::ConnectRequest request;
      if (!Decoded(res, [&] { request = datasnap::DecodeConnectRequest(req.body); })) return;
      Guard(res, [&] {
        Answer(res, 200,
               datasnap::EncodeConnectAnswer(core.Connect(request.progId, request.classId, req.remote_addr)));
      });
    });
    http->Post("/ds/v1/call", [this](const httplib::Request& req, httplib::Response& res) {
      const auto token = TokenOf(req, res);
      if (token.empty()) return;
      datasnap::CallRequest request;
      if (!Decoded(res, [&] { request = datasnap::DecodeCallRequest(req.body); })) return;
      Guard(res, [&] {
        const auto result = core.Call(token, request.method, request.args, req.remote_addr);
        Answer(res, 200, datasnap::EncodeCallAnswer(result, request.args));
      });
    });
    http->Post("/ds/v1/records", [this](const httplib::Request& req, httplib::Response& res) {
      const auto token = TokenOf(req, res);
      if (token.empty()) return;
      datasnap::RecordsRequest request;
      if (!Decoded(res, [&] { request = datasnap::DecodeRecordsRequest(req.body); })) return;
      Guard(res, [&] {
        SendRows(res, core.OpenRecords(token, request.provider, request.commandText, request.params));
      });
    });
    http->Post("/ds/v1/disconnect", [this](const httplib::Request& req, httplib::Response& res) {
      const auto token = TokenOf(req, res);
      if (token.empty()) return;
      Guard(res, [&] {
        core.Disconnect(token);
        Answer(res, 200, datasnap::EncodeEmptyObject());
      });
    });
    http->Get("/ds/v1/health", [this](const httplib::Request&, httplib::Response& res) {
      try {
        core.CheckWritable();
        Answer(res, 200,
               datasnap::EncodeHealthAnswer({"ok", options.version, std::string(core.database().kind())}));
      } catch (const std::exception& e) {
        AnswerError(res, 503, e);
      }
    });
    // Errors httplib answers itself (404, 413 ...) carry an error body too.
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      const std::string text = res.status == 413 ? "La petición pasa del tamaño admitido"
                               : res.status == 404
                                   ? "Ruta desconocida"
                                   : "Petición rechazada (" + std::to_string(res.status) + ")";
      res.set_content(datasnap::EncodeError("EOleException", rtl::FromUtf8(text)), kJson);
    });
  }
};

std::size_t DefaultHttpThreads() noexcept {
  return std::max<std::size_t>(32, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

HttpService::HttpService(AppServerCore& core, HttpServiceOptions options)
    : impl_(std::make_unique<Impl>(core, std::move(options))) {
  auto& o = impl_->options;
  if (!o.tls_cert.empty() || !o.tls_key.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(o.tls_cert.c_str(), o.tls_key.c_str());
    if (!tls->is_valid()) throw std::runtime_error("no se pudieron leer el certificado o la clave TLS");
    impl_->http = std::move(tls);
  } else {
    impl_->http = std::make_unique<httplib::Server>();
  }
  const std::size_t threads =
      o.threads ? o.threads
                : std::max<std::size_t>(32, 4 * std::max(1u, std::thread::hardware_concurrency()));
  // httplib owns the queue it is given and deletes it when it stops.
  impl_->http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Answers go out at once: small request-answer exchanges must not wait on delayed ACKs.
  impl_->http->set_tcp_nodelay(true);
  impl_->http->set_payload_max_length(o.max_body);
  impl_->http->set_keep_alive_timeout(o.keep_alive.count());
  impl_->http->set_keep_alive_max_count(o.keep_alive_max_requests);
  impl_->http->set_read_timeout(o.read_timeout.count(), 0);
  impl_->http->set_write_timeout(o.write_timeout.count(), 0);
  impl_->Routes();
  if (o.port == 0) {
    port_ = impl_->http->bind_to_any_port(o.host);
    if (port_ <= 0) throw std::runtime_error("no se pudo escuchar en " + o.host);
  } else {
    if (!impl_->http->bind_to_port(o.host, o.port))
      throw std::runtime_error("no se pudo escuchar en " + o.host + ":" + std::to_string(o.port));
    port_ = o.port;
  }
}

HttpService::~HttpService() { Stop(); }

void HttpService::Start() {
  impl_->thread = std::thread([this] {
    impl_->http->listen_after_bind();
    impl_->finished = true;
  });
  // Stop only works on a running server, so Start returns once it runs (a brief wait).
  while (!impl_->http->is_running() && !impl_->finished)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpService::Stop() noexcept {
  if (!impl_ || !impl_->http) return;
  impl_->http->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace server
