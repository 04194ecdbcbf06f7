#include "host/command_line.h"

#include <CLI/CLI.hpp>
#include <regex>

namespace host {
namespace {

constexpr char kDescription[] =
    "insignias: la liquidación de insignias de una empresa para una fecha de proceso, con el módulo "
    "libCInsCalc.so.";

// The settings both run and demo take; `demo` fixes the session and keeps the others.
void AddRunOptions(CLI::App& command, Settings& s, bool session) {
  command.set_config("--config", "", "Archivo de configuración (INI: clave = valor)");
  if (session) {
    command.add_option("--protocol", s.protocol, "Protocolo: LOCAL (base de datos local) o DCOM (servidor)")
        ->capture_default_str();
    command.add_option("--server", s.server, "Servidor de aplicaciones HOST:PORT (DCOM)");
    command.add_option("--database", s.database, "Base de datos SQLite (LOCAL)");
    command.add_option("--alias", s.alias, "Alias de conexión")->capture_default_str();
    command.add_option("--user", s.user, "Usuario");
    command.add_option("--company", s.company, "Código de la empresa");
    command.add_option(
        "--password-file", s.password_file,
        "Archivo cuya primera línea es la contraseña (si no: INSIGNIAS_PASSWORD o se pregunta)");
  }
  command.add_option("--date", s.date, "Fecha de proceso DD/MM/YYYY");
  command.add_option("--period", s.period, "Periodo de evaluación (1, 2, ...); sin él, sin evaluación")
      ->check(CLI::PositiveNumber);
  command.add_option("--criteria", s.criteria, "Criterio de selección CAMPO=VALOR (repetible)")
      ->check([](const std::string& value) {
        static const std::regex shape(R"([A-Za-z_][A-Za-z0-9_]*=.*)");
        return std::regex_match(value, shape) ? std::string() : "se espera CAMPO=VALOR: " + value;
      });
  command.add_option("--output", s.output, "Carpeta del informe de errores (por omisión, la actual)");
  command.add_option("--module", s.module,
                     "Ruta de libCInsCalc.so (por omisión, el instalado con el programa)");
  command.add_option("--password", "")->group("")->check([](const std::string&) {
    return std::string("la contraseña no va en la línea de órdenes");
  });
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine parsed;
  CLI::App app(kDescription, "insignias");
  app.require_subcommand(1);
  CLI::App* run = app.add_subcommand("run", "Una liquidación para una empresa y una fecha de proceso");
  AddRunOptions(*run, parsed.settings, true);
  CLI::App* demo =
      app.add_subcommand("demo", "Liquidación sobre una base de demostración local (se crea si falta)");
  AddRunOptions(*demo, parsed.settings, false);
  CLI::App* server =
      app.add_subcommand("server", "Inicia el servidor de aplicaciones (opciones de insignias-server)");
  server->prefix_command();
  server->set_help_flag();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out;
    parsed.exit_code = app.exit(error, out, out);
    if (*parsed.exit_code != 0) parsed.exit_code = 2;
    parsed.message = out.str();
    return parsed;
  }
  if (*server) {
    parsed.command = Command::Server;
    parsed.server_arguments = server->remaining();
  } else {
    parsed.command = *demo ? Command::Demo : Command::Run;
  }
  return parsed;
}

}  // namespace host
