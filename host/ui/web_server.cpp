#include "host/ui/web_server.h"

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "host/ui/page_assets.h"
#include "host/ui/request_guard.h"
#include "server/http/async_server.h"

namespace host::ui {
namespace {

using nlohmann::json;
using server::http::Request;
using server::http::Response;

// A long poll answers after this even when nothing changed, well inside browsers' limits.
constexpr auto kLongestPoll = std::chrono::seconds(20);
// Long polls hold a worker each (the page keeps one, a few tabs more); the page's actions
// and files have workers of their own, so they are answered while the polls wait.
constexpr std::size_t kPollWorkers = 8;
constexpr std::size_t kWorkers = 8;

// Every answer, a refusal too, carries these.
Response Answer(int status, std::string content_type = {}, std::string body = {}) {
  Response res;
  res.status = status;
  res.content_type = std::move(content_type);
  res.body = std::move(body);
  res.headers = {{"Cache-Control", "no-store"},
                 {"Referrer-Policy", "no-referrer"},
                 {"X-Content-Type-Options", "nosniff"}};
  return res;
}

Response Refuse(int status, std::string_view why) {
  return Answer(status, "text/plain; charset=utf-8", std::string(why) + "\n");
}

json BodyOf(const Request& req) {
  if (req.Header("Content-Type").rfind("application/json", 0) != 0)
    throw std::invalid_argument("se espera application/json");
  return json::parse(req.body);
}

// What a request's head must show before anything of it is read on: this server's host, the
// token, and a body of known length (the page never sends a chunked one).
std::optional<Response> Screen(const AccessToken& token, int port, const Request& head) {
  if (!IsOwnHost(head.Header("Host"), port)) return Refuse(403, "Prohibido: host desconocido");
  const std::string query_token = server::http::QueryValue(head.query, "token").value_or("");
  if (!Authorized(token, query_token, head.Header("Cookie")))
    return Refuse(403, "Prohibido: falta el token de acceso o no es el correcto");
  if (head.HasHeader("Transfer-Encoding")) return Refuse(411, "Se espera un cuerpo con Content-Length");
  return std::nullopt;
}

}  // namespace

WebServer::WebServer(const AccessToken& token, WindowState& state, ActionQueue& actions,
                     const BrowserPresenter& presenter, RunActions& runs, std::function<void()> close)
    : token_(token),
      state_(state),
      actions_(actions),
      presenter_(presenter),
      runs_(runs),
      close_(std::move(close)) {}

WebServer::~WebServer() {
  if (http_) http_->Stop();
}

int WebServer::Start(int port) {
  server::http::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = port;
  options.workers = kWorkers;
  options.poll_workers = kPollWorkers;
  options.io_threads = 1;
  options.max_body = 64 * 1024;
  options.keep_alive = std::chrono::seconds(5);
  options.keep_alive_max_requests = 5;
  options.request_timeout = std::chrono::seconds(10);
  options.write_timeout = std::chrono::seconds(10);
  // Every client is on loopback: a cap per address would let one local program lock the page
  // out; the deadline for a request's head and body is what frees its connections.
  options.max_connections_per_client = options.max_connections;

  server::http::Handlers handlers;
  handlers.screen = [this](const Request& head) { return Screen(token_, port_, head); };
  handlers.lane = [](const Request& req) {
    return req.path == "/api/state" ? server::http::Lane::Poll : server::http::Lane::General;
  };
  handlers.handle = [this](Request& req) {
    try {
      return Route(req);
    } catch (const std::exception& error) {
      return Refuse(500, std::string("Error interno de la página (") + error.what() + ")");
    }
  };
  handlers.refusal = [](int status, std::string_view message) { return Refuse(status, message); };
  try {
    http_ = std::make_unique<server::http::AsyncServer>(options, std::move(handlers));
  } catch (const server::http::AddressInUse&) {
    throw std::runtime_error(
        "no se pudo abrir el puerto " + std::to_string(port) +
        " en 127.0.0.1: está en uso (¿otro insignias ui?); elija otro con --port o cierre "
        "el programa que lo ocupa");
  } catch (const std::runtime_error&) {
    throw std::runtime_error(port == 0
                                 ? "no se pudo abrir un puerto en 127.0.0.1"
                                 : "no se pudo abrir el puerto " + std::to_string(port) + " en 127.0.0.1");
  }
  port_ = http_->port();
  http_->Start();
  return port_;
}

Response WebServer::Route(Request& req) {
  static const std::regex kReport(R"(/report/([0-9]+\.pdf))");
  static const std::regex kResults(R"(/api/results/([0-9]{1,9})\.csv)");
  std::smatch match;

  if (req.method == "GET") {
    if (req.path == "/") {
      // The address the program printed: the token becomes a cookie and leaves the address bar.
      if (server::http::QueryValue(req.query, "token")) {
        Response res = Answer(303);
        res.headers.emplace_back("Location", "/");
        res.headers.emplace_back("Set-Cookie", TokenCookie(token_));
        return res;
      }
      const PageAsset& page = *FindPageAsset("/");
      Response res = Answer(200, std::string(page.content_type), std::string(page.body));
      res.headers.emplace_back(
          "Content-Security-Policy",
          "default-src 'self'; object-src 'self'; frame-src 'self'; frame-ancestors 'self'");
      return res;
    }
    if (req.path == "/app.js" || req.path == "/app.css" || req.path == "/run_panel.js") {
      const PageAsset* asset = FindPageAsset(req.path);
      if (asset == nullptr) return Refuse(404, "No encontrado");
      return Answer(200, std::string(asset->content_type), std::string(asset->body));
    }
    if (req.path == "/api/state") {
      std::uint64_t since = 0;
      try {
        if (const auto value = server::http::QueryValue(req.query, "since")) since = std::stoull(*value);
      } catch (const std::exception&) {
        return Refuse(400, "since debe ser un número");
      }
      return Answer(200, "application/json", state_.WaitNewer(since, kLongestPoll));
    }
    if (std::regex_match(req.path, match, kReport)) {
      const std::filesystem::path file = presenter_.ReportFile(match[1]);
      if (file.empty()) return Refuse(404, "No encontrado");
      std::ifstream in(file, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      Response res = Answer(200, "application/pdf", bytes.str());
      res.headers.emplace_back("Content-Disposition", "inline; filename=\"informe-errores.pdf\"");
      return res;
    }
    // The run beside the window: the company's last runs and a run's results.
    if (req.path == "/api/runs")
      return Answer(200, "application/json",
                    runs_.LastRuns().dump(-1, ' ', false, json::error_handler_t::replace));
    if (std::regex_match(req.path, match, kResults)) {
      const std::string run = match[1];
      std::string reason;
      const auto csv = runs_.ResultsCsv(std::stoi(run), reason);
      if (!csv) return Refuse(404, "No se pueden descargar los resultados: " + reason);
      Response res = Answer(200, "text/csv; charset=utf-8", *csv);
      res.headers.emplace_back("Content-Disposition", "attachment; filename=\"liquidacion-" + run + ".csv\"");
      return res;
    }
  } else if (req.method == "POST") {
    if (req.path == "/api/action") {
      try {
        actions_.Push(ParseAction(BodyOf(req)));
      } catch (const std::exception& error) {
        return Refuse(400, error.what());
      }
      return Answer(204);
    }
    if (req.path == "/api/answer") {
      try {
        const json body = BodyOf(req);
        if (!state_.Answer(body.at("id").get<std::uint64_t>(), body.at("result").get<int>()))
          return Refuse(409, "ese mensaje ya no está abierto");
      } catch (const std::exception& error) {
        return Refuse(400, error.what());
      }
      return Answer(204);
    }
    // Close and stop want JSON like the other actions: a page of another local port may post
    // a form here (its cookie comes along, ports make no other site), but not JSON without
    // asking first.
    if (req.path == "/api/close" || req.path == "/api/stop") {
      try {
        if (!BodyOf(req).is_object()) throw std::invalid_argument("se espera un objeto JSON");
      } catch (const std::exception& error) {
        return Refuse(400, error.what());
      }
      if (req.path == "/api/close") {
        close_();
      } else if (!runs_.Stop()) {
        return Refuse(409, "No hay una liquidación en curso");
      }
      return Answer(204);
    }
  }
  return Answer(404);
}

}  // namespace host::ui
