#include "server/server_options.h"

#include <arpa/inet.h>
#include <CLI/CLI.hpp>

#include <limits>

#include "cli/spanish_command_line.h"

namespace server {
namespace {

// "HOST:PORT", "[::1]:PORT" or ":PORT"; false when it is not that.
bool SplitListen(const std::string& text, std::string& host, int& port) {
  // Splits at the last colon because an IPv6 host has its own: "[::1]:8211" gives "[::1]" and
  // "8211", and the brackets are then removed.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "127.0.0.1";
  const auto digits = text.substr(colon + 1);
  // Five digits at most keep std::stoi from overflowing. "70000" gets past this test and is
  // refused by the 65535 limit below; "0" is accepted and asks for a free port.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(digits);
  return port <= 65535;
}

bool IsIpAddress(const std::string& text) {
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace

// Compares text and resolves nothing, so a host name other than "localhost" counts as outside even
// if it maps to loopback.
bool IsLoopbackHost(std::string_view host) noexcept {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  auto& o = parsed.options;
  CLI::App app{
      "insignias-server: el servidor de aplicaciones de la liquidación de insignias (HTTP/JSON).\n"
      "Sin --init, --init-demo ni --upgrade sirve hasta recibir SIGINT o SIGTERM; solo sirve una base\n"
      "de datos inicializada con la versión de esquema de este programa.",
      "insignias-server"};
  cli::MakeSpanish(app, INSIGNIAS_VERSION);
  std::string listen = "127.0.0.1:8211";
  app.add_option("--listen", listen, "Dirección HOST:PORT donde escuchar (puerto 0: uno libre)")
      ->capture_default_str();
  app.add_option(
      "--database", o.database,
      "Ruta de un archivo SQLite o dirección postgresql:// (por omisión insignias.db en la carpeta "
      "de datos del usuario, o INSIGNIAS_DATABASE; debe existir, salvo con --init o --init-demo)");
  app.add_option("--init-demo", o.init_demo,
                 "Crea el esquema y la empresa de demostración 1 con N empleados y el usuario demo "
                 "(contraseña en INSIGNIAS_PASSWORD), y termina")
      ->check(cli::WholeNumber("--init-demo", 1))
      ->type_name("N");
  auto* init =
      app.add_flag("--init", o.init,
                   "Crea el esquema en una base de datos vacía (sin tablas; un archivo SQLite que no "
                   "existe se crea) y termina");
  auto* upgrade = app.add_flag("--upgrade", o.upgrade,
                               "Lleva el esquema de la base de datos a la versión de este programa, paso a "
                               "paso, y termina");
  init->excludes(upgrade);
  app.get_option("--init-demo")->excludes(init)->excludes(upgrade);
  app.add_option("--tls-cert", o.tls_cert, "Certificado TLS (PEM)")
      ->check(cli::ExistingFile("--tls-cert"))
      ->type_name("ARCHIVO");
  app.add_option("--tls-key", o.tls_key, "Clave privada TLS (PEM)")
      ->check(cli::ExistingFile("--tls-key"))
      ->type_name("ARCHIVO");
  app.add_flag("--insecure", o.insecure, "Permite escuchar fuera de loopback sin TLS");
  app.add_option("--threads", o.threads, "Hilos que atienden peticiones (por omisión max(32, 4 x núcleos))")
      ->check(cli::WholeNumber("--threads", 1, 4096))
      ->type_name("N");
  app.add_option("--max-body", o.max_body, "Tamaño máximo de una petición, en bytes")
      ->check(cli::WholeNumber("--max-body", 1024, std::numeric_limits<std::int64_t>::max() / 2))
      ->type_name("BYTES")
      ->capture_default_str();
  app.add_option(
         "--statement-timeout", o.statement_timeout,
         "Segundos que puede durar la respuesta de un proveedor; pasado ese tiempo la consulta se detiene")
      ->check(cli::WholeNumber("--statement-timeout", 1, 86400))
      ->type_name("SEGUNDOS")
      ->capture_default_str();
  app.add_option("--max-answer-bytes", o.max_answer_bytes,
                 "Bytes que pueden sumar los valores de la respuesta de un proveedor")
      ->check(cli::WholeNumber("--max-answer-bytes", 1024, std::int64_t{1} << 40))
      ->type_name("BYTES")
      ->capture_default_str();
  app.add_option(
         "--password-checks", o.password_checks,
         "Contraseñas que se comprueban a la vez (cada comprobación usa 64 MiB); las demás esperan su turno")
      ->check(cli::WholeNumber("--password-checks", 1, 256))
      ->type_name("N")
      ->capture_default_str();
  app.add_option(
         "--stop-grace", o.stop_grace,
         "Segundos que espera, al recibir SIGTERM, a que terminen las peticiones en curso (una liquidación "
         "termina la transacción de su empleado); luego el proceso sale igual")
      ->check(cli::WholeNumber("--stop-grace", 1, 3600))
      ->type_name("SEGUNDOS")
      ->capture_default_str();
  app.add_option("--request-timeout", o.request_timeout,
                 "Segundos en que debe llegar una petición entera, cabecera y cuerpo")
      ->check(cli::WholeNumber("--request-timeout", 1))
      ->type_name("SEGUNDOS")
      ->capture_default_str();
  app.add_option("--max-client-connections", o.max_client_connections,
                 "Conexiones abiertas a la vez desde una misma dirección (a través de un --trusted-proxy, "
                 "peticiones en curso de cada cliente)")
      ->check(cli::WholeNumber("--max-client-connections", 1))
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--allowed-host", o.allowed_hosts,
                 "Otro nombre NOMBRE[:PUERTO] con que los clientes llaman a este servidor (el del "
                 "balanceador, el del certificado); se puede repetir")
      ->take_all();
  app.add_option("--allowed-origin", o.allowed_origins,
                 "Origen ESQUEMA://HOST[:PUERTO] de una página web que puede llamar al servidor; se "
                 "puede repetir (por omisión ninguno)")
      ->take_all();
  app.add_option("--trusted-proxy", o.trusted_proxies,
                 "Dirección IP de un balanceador cuya cabecera X-Forwarded-For se cree: para sus "
                 "conexiones el cliente es la última dirección de la cabecera (la que él añadió), "
                 "que cuentan el límite por dirección y el de intentos de acceso; se puede repetir "
                 "(por omisión ninguno: la cabecera se ignora)")
      ->type_name("IP")
      ->take_all();
  app.footer(
      "Estado de salida: 0 al terminar bien, 1 ante un fallo, 2 con una línea de órdenes errónea, 3 si "
      "el puerto ya está en uso.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const cli::Outcome outcome = cli::Explain(app, e, "insignias-server");
    parsed.exit_code = outcome.status;
    parsed.message = outcome.text;
    return parsed;
  }
  if (!SplitListen(listen, o.host, o.port)) {
    parsed.exit_code = 2;
    parsed.message = "insignias-server: --listen espera HOST:PORT, no '" + listen + "'\n";
    return parsed;
  }
  for (const auto& proxy : o.trusted_proxies) {
    if (IsIpAddress(proxy)) continue;
    parsed.exit_code = 2;
    parsed.message =
        "insignias-server: --trusted-proxy espera una dirección IP (10.0.0.5, ::1), no '" + proxy + "'\n";
    return parsed;
  }
  if (o.tls_cert.empty() != o.tls_key.empty()) {
    parsed.exit_code = 2;
    parsed.message = "insignias-server: --tls-cert y --tls-key van juntos\n";
    return parsed;
  }
  if (!IsLoopbackHost(o.host) && o.tls_cert.empty() && !o.insecure) {
    parsed.exit_code = 2;
    parsed.message = "insignias-server: escuchar en " + o.host +
                     " expone el servidor a la red: indique --tls-cert y --tls-key, o --insecure\n";
    return parsed;
  }
  return parsed;
}

}  // namespace server
