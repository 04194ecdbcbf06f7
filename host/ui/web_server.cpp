#include "host/ui/web_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/ui/page_assets.h"
#include "host/ui/request_guard.h"

namespace host::ui {
namespace {

using nlohmann::json;

// A long poll answers after this even when nothing changed, well inside browsers' limits.
constexpr auto kLongestPoll = std::chrono::seconds(20);
// Long polls hold a thread each; the page keeps one, a few more serve its actions.
constexpr std::size_t kThreads = 16;

void Refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
}

// httplib bounds only Content-Length bodies and inflates compressed ones: the page sends
// neither a chunked nor an encoded body, so both are refused before any of it is read.
bool UnboundedBody(const httplib::Request& req, httplib::Response& res) {
  const std::string coding = req.get_header_value("Content-Encoding");
  if (!coding.empty() && coding != "identity") {
    Refuse(res, 415, "Cuerpo comprimido no admitido: envíelo sin Content-Encoding");
    return true;
  }
  if (req.has_header("Transfer-Encoding")) {
    Refuse(res, 411, "Se espera un cuerpo con Content-Length");
    return true;
  }
  return false;
}

// SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, with which a second program
// binds the same port and the two split the page's requests.
void ReuseAddressOnly(int socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

json BodyOf(const httplib::Request& req) {
  if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
    throw std::invalid_argument("se espera application/json");
  return json::parse(req.body);
}

}  // namespace

WebServer::WebServer(const AccessToken& token, WindowState& state, ActionQueue& actions,
                     const BrowserPresenter& presenter, RunActions& runs, std::function<void()> close)
    : token_(token),
      state_(state),
      actions_(actions),
      presenter_(presenter),
      runs_(runs),
      close_(std::move(close)),
      http_(std::make_unique<httplib::Server>()) {}

WebServer::~WebServer() {
  if (thread_.joinable()) {
    http_->stop();
    thread_.join();
  }
}

int WebServer::Start(int port) {
  http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  http_->set_payload_max_length(64 * 1024);
  http_->set_socket_options(ReuseAddressOnly);
  http_->set_read_timeout(std::chrono::seconds(10));
  http_->set_write_timeout(std::chrono::seconds(10));
  Route();
  if (port == 0) {
    port_ = http_->bind_to_any_port("127.0.0.1");
    if (port_ < 0) throw std::runtime_error("no se pudo abrir un puerto en 127.0.0.1");
  } else {
    if (!http_->bind_to_port("127.0.0.1", port))
      throw std::runtime_error(
          "no se pudo abrir el puerto " + std::to_string(port) +
          " en 127.0.0.1: está en uso (¿otro insignias ui?); elija otro con --port o cierre "
          "el programa que lo ocupa");
    port_ = port;
  }
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  return port_;
}

void WebServer::Route() {
  // Before any route: the host the browser meant and the token, on every request.
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (!IsOwnHost(req.get_header_value("Host"), port_)) {
      Refuse(res, 403, "Prohibido: host desconocido");
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string query_token = req.has_param("token") ? req.get_param_value("token") : std::string();
    if (!Authorized(token_, query_token, req.get_header_value("Cookie"))) {
      Refuse(res, 403, "Prohibido: falta el token de acceso o no es el correcto");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (UnboundedBody(req, res)) return httplib::Server::HandlerResponse::Handled;
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http_->Get("/", [this](const httplib::Request& req, httplib::Response& res) {
    // The address the program printed: the token becomes a cookie and leaves the address bar.
    if (req.has_param("token")) {
      res.set_header("Set-Cookie", TokenCookie(token_));
      res.set_redirect("/", 303);
      return;
    }
    const PageAsset& page = *FindPageAsset("/");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; object-src 'self'; frame-src 'self'; frame-ancestors 'self'");
    res.set_content(std::string(page.body), std::string(page.content_type));
  });
  http_->Get(R"(/(app\.js|app\.css|run_panel\.js))", [](const httplib::Request& req, httplib::Response& res) {
    const PageAsset* asset = FindPageAsset(req.path);
    if (asset == nullptr) return Refuse(res, 404, "No encontrado");
    res.set_content(std::string(asset->body), std::string(asset->content_type));
  });

  http_->Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
    std::uint64_t since = 0;
    try {
      if (req.has_param("since")) since = std::stoull(req.get_param_value("since"));
    } catch (const std::exception&) {
      return Refuse(res, 400, "since debe ser un número");
    }
    res.set_content(state_.WaitNewer(since, kLongestPoll), "application/json");
  });

  http_->Post("/api/action", [this](const httplib::Request& req, httplib::Response& res) {
    try {
      actions_.Push(ParseAction(BodyOf(req)));
      res.status = 204;
    } catch (const std::exception& error) {
      Refuse(res, 400, error.what());
    }
  });
  http_->Post("/api/answer", [this](const httplib::Request& req, httplib::Response& res) {
    try {
      const json body = BodyOf(req);
      if (!state_.Answer(body.at("id").get<std::uint64_t>(), body.at("result").get<int>()))
        return Refuse(res, 409, "ese mensaje ya no está abierto");
      res.status = 204;
    } catch (const std::exception& error) {
      Refuse(res, 400, error.what());
    }
  });
  // JSON like the other actions: a page of another local port may post a form here (its
  // cookie comes along, ports make no other site), but not JSON without asking first.
  http_->Post("/api/close", [this](const httplib::Request& req, httplib::Response& res) {
    try {
      if (!BodyOf(req).is_object()) throw std::invalid_argument("se espera un objeto JSON");
    } catch (const std::exception& error) {
      return Refuse(res, 400, error.what());
    }
    close_();
    res.status = 204;
  });

  http_->Get(R"(/report/([0-9]+\.pdf))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::filesystem::path file = presenter_.ReportFile(req.matches[1]);
    if (file.empty()) return Refuse(res, 404, "No encontrado");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    res.set_header("Content-Disposition", "inline; filename=\"informe-errores.pdf\"");
    res.set_content(bytes.str(), "application/pdf");
  });

  // The run beside the window: its stop, the company's last runs and a run's results.
  http_->Post("/api/stop", [this](const httplib::Request& req, httplib::Response& res) {
    try {
      if (!BodyOf(req).is_object()) throw std::invalid_argument("se espera un objeto JSON");
    } catch (const std::exception& error) {
      return Refuse(res, 400, error.what());
    }
    if (!runs_.Stop()) return Refuse(res, 409, "No hay una liquidación en curso");
    res.status = 204;
  });
  http_->Get("/api/runs", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(runs_.LastRuns().dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json");
  });
  http_->Get(R"(/api/results/([0-9]{1,9})\.csv)",
             [this](const httplib::Request& req, httplib::Response& res) {
               const std::string run = req.matches[1];
               std::string reason;
               const auto csv = runs_.ResultsCsv(std::stoi(run), reason);
               if (!csv) return Refuse(res, 404, "No se pueden descargar los resultados: " + reason);
               res.set_header("Content-Disposition", "attachment; filename=\"liquidacion-" + run + ".csv\"");
               res.set_content(*csv, "text/csv; charset=utf-8");
             });
}

}  // namespace host::ui
