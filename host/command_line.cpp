#include "host/command_line.h"

#include <fstream>
#include <regex>
#include <set>

#include "cli/spanish_command_line.h"

namespace host {
namespace {

constexpr char kDescription[] =
    "insignias: la liquidación de insignias de una empresa para una fecha de proceso, con el módulo "
    "libCInsCalc.so.";

// Read before the rest of the line (see ConfigFileOf), so here only for the help and the check.
void AddConfigOption(CLI::App& command) {
  command.add_option("--config", "Archivo de configuración (INI: clave = valor, las claves de las opciones)")
      ->type_name("ARCHIVO");
}

// The connection of a session: what every command that reaches the server takes.
void AddSessionOptions(CLI::App& command, Settings& s) {
  command.add_option("--protocol", s.protocol, "Protocolo: LOCAL (base de datos local) o DCOM (servidor)")
      ->check(cli::OneOf("--protocol", {"LOCAL", "DCOM"}))
      ->type_name("LOCAL|DCOM")
      ->capture_default_str();
  command.add_option("--server", s.server, "Servidor de aplicaciones (DCOM)")->type_name("HOST:PUERTO");
  command.add_option("--database", s.database, "Base de datos SQLite (LOCAL)")->type_name("ARCHIVO");
  command.add_option("--alias", s.alias, "Alias de conexión")->capture_default_str();
  command.add_option("--user", s.user, "Usuario")->type_name("USUARIO");
  command.add_option("--company", s.company, "Código de la empresa")->type_name("N");
  command
      .add_option("--password-file", s.password_file,
                  "Archivo cuya primera línea es la contraseña (si no: INSIGNIAS_PASSWORD o se pregunta)")
      ->type_name("ARCHIVO");
}

// What every command that loads the module refuses or takes last.
void AddModuleOptions(CLI::App& command, Settings& s) {
  command
      .add_option("--module", s.module, "Ruta de libCInsCalc.so (por omisión, el instalado con el programa)")
      ->type_name("ARCHIVO");
  command.add_option("--password", "")
      ->group("")
      ->check(cli::Refused("--password: la contraseña no va en la línea de órdenes; use --password-file o "
                           "INSIGNIAS_PASSWORD"));
  // The settings file's values come first on the line: the last value given wins.
  for (CLI::Option* option : command.get_options())
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The fields --criteria can name: the columns of the employee list.
constexpr char kCriteriaHelp[] =
    "Criterio de selección CAMPO=VALOR (repetible); CAMPO es una columna de la lista de empleados: "
    "COD_EMPL (número), NOM_EMPL o APE_EMPL (texto)";

enum class Use { Run, Demo, Ui };

// The settings run, demo and ui take; demo fixes the session, ui lets the page choose the run.
void AddRunOptions(CLI::App& command, Settings& s, Use use) {
  AddConfigOption(command);
  if (use != Use::Demo) AddSessionOptions(command, s);
  // In the browser the user chooses these on the page.
  const std::string unused = use == Use::Ui ? " (no se usa en ui: se elige en la página)" : "";
  command.add_option("--date", s.date, "Fecha de proceso" + unused)->type_name("DD/MM/AAAA");
  command
      .add_option("--period", s.period, "Periodo de evaluación (1, 2, ...); sin él, sin evaluación" + unused)
      ->check(cli::WholeNumber("--period", 1))
      ->type_name("N");
  command.add_option("--criteria", s.criteria, kCriteriaHelp + unused)
      ->check(CLI::Validator(
          [](std::string& value) {
            static const std::regex shape(R"([A-Za-z_][A-Za-z0-9_]*=.*)");
            return std::regex_match(value, shape) ? std::string()
                                                  : "--criteria espera CAMPO=VALOR, no '" + value + "'";
          },
          ""))
      ->type_name("CAMPO=VALOR");
  command
      .add_option(
          "--output", s.output,
          (use == Use::Demo ? "Carpeta del informe de errores (por omisión, informes/ en la carpeta de "
                              "datos de la demostración)"
                            : "Carpeta del informe de errores (por omisión, la actual)") +
              unused)
      ->type_name("CARPETA");
  AddModuleOptions(command, s);
  command.get_option("--criteria")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The value of --config FILE (or --config=FILE) on the line, empty when none.
std::string ConfigFileOf(const std::vector<std::string>& arguments) {
  std::string file;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A later --config replaces an earlier one, as TakeLast does in the parser. One with no value
    // after it is left for the parser to report.
    if (arguments[i] == "--config" && i + 1 < arguments.size()) file = arguments[i + 1];
    if (arguments[i].starts_with("--config=")) file = arguments[i].substr(9);
  }
  return file;
}

// Dropping \r lets files with Windows line ends work; text of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The settings file as options: `key = value` lines (sections and # or ; comments ignored),
// each key one of the command's long options. Raises std::runtime_error for an unreadable
// file, an unknown key or a password.
std::vector<std::string> OptionsOfFile(const std::string& file, CLI::App& command) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("no se puede leer el archivo de configuración " + file);
  std::vector<std::string> options;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const auto equals = line.find('=');
    // With no "=" on the line, equals is npos, so the whole line becomes the key and the value
    // stays empty.
    const std::string key = Trimmed(line.substr(0, equals));
    std::string value = equals == std::string::npos ? std::string() : Trimmed(line.substr(equals + 1));
    // One surrounding pair of quotes is removed after trimming, which lets a value keep its outer
    // blanks. The size test stops a lone quote from counting as a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    const std::string where = file + ":" + std::to_string(number);
    // Has to come before the lookup below, which would find the declared --password option and let
    // the key through.
    if (key == "password")
      throw std::runtime_error(where +
                               ": la contraseña no va en el archivo de configuración; use --password-file");
    // The lookup is in the chosen subcommand, so "port" is known for ui but not for run. "config"
    // is refused because the scan for the file is already over.
    if (key.empty() || key == "config" || key == "help" || command.get_option_no_throw("--" + key) == nullptr)
      throw std::runtime_error(where + ": clave desconocida \"" + key + "\"");
    options.push_back("--" + key);
    options.push_back(value);
  }
  return options;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine parsed;
  CLI::App app(kDescription, "insignias");
  cli::MakeSpanish(app, INSIGNIAS_VERSION);
  app.require_subcommand(1);
  CLI::App* run = app.add_subcommand("run", "Una liquidación para una empresa y una fecha de proceso");
  AddRunOptions(*run, parsed.settings, Use::Run);
  CLI::App* demo =
      app.add_subcommand("demo", "Liquidación sobre una base de demostración local (se crea si falta)");
  AddRunOptions(*demo, parsed.settings, Use::Demo);
  CLI::App* ui = app.add_subcommand(
      "ui", "La ventana del módulo como página web en este equipo (127.0.0.1), solo para quien la inicia");
  AddRunOptions(*ui, parsed.settings, Use::Ui);
  ui->add_option("--port", parsed.ui_port, "Puerto de la página (por omisión, uno libre)")
      ->check(cli::WholeNumber("--port", 1, 65535))
      ->type_name("PUERTO")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::App* runs =
      app.add_subcommand("runs", "Las últimas liquidaciones de la empresa, con su estado y sus totales");
  AddConfigOption(*runs);
  AddSessionOptions(*runs, parsed.settings);
  runs->add_option("--last", parsed.runs.last, "Cuántas, de la más reciente a la más antigua")
      ->check(cli::WholeNumber("--last", 1, 100000))
      ->type_name("N")
      ->capture_default_str();
  runs->add_option("--format", parsed.runs.format, "Formato: table, csv o json")
      ->check(cli::OneOf("--format", {"table", "csv", "json"}))
      ->type_name("table|csv|json")
      ->capture_default_str();
  AddModuleOptions(*runs, parsed.settings);
  CLI::App* results = app.add_subcommand(
      "results", "Los resultados que escribió una liquidación (CSV: RFC 4180, UTF-8, con encabezado)");
  AddConfigOption(*results);
  AddSessionOptions(*results, parsed.settings);
  results->add_option("--run", parsed.results.run, "Número de la liquidación (vea insignias runs)")
      ->required()
      ->check(cli::WholeNumber("--run", 1))
      ->type_name("N");
  results->add_option("--output", parsed.results.output, "Archivo CSV (por omisión, la salida estándar)")
      ->type_name("ARCHIVO");
  results->add_flag("--decimal-comma", parsed.results.decimal_comma,
                    "Coma decimal y punto y coma entre campos, como los escribe la suite");
  AddModuleOptions(*results, parsed.settings);
  CLI::App* server =
      app.add_subcommand("server", "Inicia el servidor de aplicaciones (opciones de insignias-server)");
  for (CLI::App* command : {run, demo, ui, runs, results, server}) {
    command->group("Órdenes");
    cli::MakeSpanishSubcommand(*command);
  }
  server->prefix_command();
  server->set_help_flag();

  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string config = ConfigFileOf(arguments);
    if (!config.empty() && !arguments.empty() &&
        (arguments[0] == "run" || arguments[0] == "demo" || arguments[0] == "ui" || arguments[0] == "runs" ||
         arguments[0] == "results")) {
      const auto from_file = OptionsOfFile(config, arguments[0] == "run"       ? *run
                                                   : arguments[0] == "ui"      ? *ui
                                                   : arguments[0] == "runs"    ? *runs
                                                   : arguments[0] == "results" ? *results
                                                                               : *demo);
      arguments.insert(arguments.begin() + 1, from_file.begin(), from_file.end());
    }
    // CLI11 takes the arguments last to first.
    std::reverse(arguments.begin(), arguments.end());
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    const cli::Outcome outcome = cli::Explain(app, error, "insignias", /*arguments_reversed=*/true);
    parsed.exit_code = outcome.status;
    parsed.message = outcome.text;
    return parsed;
  } catch (const std::runtime_error& error) {
    parsed.exit_code = 2;
    parsed.message = std::string("insignias: ") + error.what() + "\n";
    return parsed;
  }
  if (*server) {
    parsed.command = Command::Server;
    parsed.server_arguments = server->remaining();
  } else {
    parsed.command = *demo      ? Command::Demo
                     : *ui      ? Command::Ui
                     : *runs    ? Command::Runs
                     : *results ? Command::Results
                                : Command::Run;
  }
  return parsed;
}

}  // namespace host
