#include "cli/spanish_command_line.h"

#include <unistd.h>

#include <algorithm>

namespace cli {
namespace {

std::string After(const std::string& text, const std::string& marker) {
  const auto at = text.find(marker);
  return at == std::string::npos ? text : text.substr(at + marker.size());
}

std::string Joined(const std::vector<std::string>& values, const std::string& last) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i)
    text += (i == 0 ? "" : i + 1 == values.size() ? last : ", ") + values[i];
  return text;
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return names;
}

// The words of a list CLI11 gives last to first (the host hands it its arguments so).
std::string InOrder(const std::string& listed, bool reversed) {
  if (!reversed) return listed;
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= listed.size();) {
    const auto end = std::min(listed.find(' ', start), listed.size());
    words.insert(words.begin(), listed.substr(start, end - start));
    start = end + 1;
  }
  return Joined(words, " ");
}

// What a parse error means, in the user's words. (CLI11 names some errors after the command
// they happened in, so they are told apart by type.)
std::string Reason(const CLI::App& app, const CLI::ParseError& error, bool reversed) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ValidationError*>(&error)) return After(what, ": ");
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (what.find("ubcommand") != std::string::npos) {
      const auto given = app.remaining();
      if (!given.empty())
        return "orden desconocida: " + given.front() + "; las órdenes son " +
               Joined(SubcommandNames(app), " o ");
      return "falta la orden: " + Joined(SubcommandNames(app), " o ");
    }
    return "falta la opción " + what.substr(0, what.find(' '));
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error))
    return "opción u orden desconocida: " + InOrder(After(what, ": "), reversed);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    const std::string option = what.substr(0, what.find(':'));
    if (what.find("missing") != std::string::npos) return option + " necesita un valor";
    return option + " admite un solo valor";
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    const auto at = what.find(" excludes ");
    if (at != std::string::npos) return what.substr(0, at) + " no va con " + what.substr(at + 10);
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    const std::string given = After(what, ": ");
    const auto equals = given.find(" = ");
    if (equals != std::string::npos)
      return given.substr(0, equals) + ": el valor '" + given.substr(equals + 3) + "' no es válido";
  }
  return "la línea de órdenes no es válida (" + what + ")";
}

// The command the user was in when the line was refused ("insignias run").
std::string CommandOf(const CLI::App& app, const std::string& program) {
  std::string command = program;
  for (const CLI::App* sub = &app;;) {
    const auto chosen = sub->get_subcommands();
    if (chosen.empty()) return command;
    sub = chosen.front();
    command += " " + sub->get_name();
  }
}

}  // namespace

void MakeSpanish(CLI::App& app, const std::string& version) {
  auto formatter = std::make_shared<CLI::Formatter>();
  for (const auto& [english, spanish] :
       std::vector<std::pair<std::string, std::string>>{{"Usage", "Uso"},
                                                        {"OPTIONS", "OPCIONES"},
                                                        {"SUBCOMMAND", "ORDEN"},
                                                        {"SUBCOMMANDS", "ÓRDENES"},
                                                        {"REQUIRED", "OBLIGATORIA"},
                                                        {"Positionals", "Argumentos"},
                                                        {"TEXT", "TEXTO"},
                                                        {"INT", "ENTERO"},
                                                        {"UINT", "ENTERO"},
                                                        {"FLOAT", "NÚMERO"},
                                                        {"Env", "Variable"},
                                                        {"Needs", "Necesita"},
                                                        {"Excludes", "Excluye"}})
    formatter->label(english, spanish);
  app.formatter(formatter);
  app.option_defaults()->group("Opciones");
  app.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  if (!version.empty())
    app.set_version_flag("--version", app.get_name() + " " + version, "Muestra la versión y termina");
}

CLI::Validator WholeNumber(const std::string& option, std::int64_t min, std::int64_t max) {
  const std::string range = max == INT32_MAX ? "desde " + std::to_string(min)
                                             : "de " + std::to_string(min) + " a " + std::to_string(max);
  return CLI::Validator(
      [=](std::string& value) -> std::string {
        const bool digits = !value.empty() && value.size() <= 18 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
          const std::int64_t number = std::stoll(value);
          if (number >= min && number <= max) return {};
        }
        return option + " espera un número entero " + range + ", no '" + value + "'";
      },
      "");
}

CLI::Validator OneOf(const std::string& option, const std::vector<std::string>& values) {
  const std::string listed = Joined(values, " o ");
  return CLI::Validator(
      [=](std::string& value) -> std::string {
        for (const std::string& allowed : values)
          if (value == allowed) return {};
        return option + " espera " + listed + ", no '" + value + "'";
      },
      "");
}

CLI::Validator ExistingFile(const std::string& option) {
  return CLI::Validator(
      [=](std::string& value) -> std::string {
        if (access(value.c_str(), R_OK) == 0) return {};
        return option + ": no se puede leer el archivo " + value;
      },
      "");
}

CLI::Validator Refused(const std::string& message) {
  return CLI::Validator([=](std::string&) { return message; }, "");
}

Outcome Explain(const CLI::App& app, const CLI::ParseError& error, const std::string& program,
                bool arguments_reversed) {
  if (dynamic_cast<const CLI::CallForHelp*>(&error) || dynamic_cast<const CLI::CallForAllHelp*>(&error))
    return {0, app.help()};
  if (dynamic_cast<const CLI::CallForVersion*>(&error)) return {0, std::string(error.what()) + "\n"};
  return {2, program + ": " + Reason(app, error, arguments_reversed) +
                 "\nVea las opciones con: " + CommandOf(app, program) + " --help\n"};
}

void MakeSpanishSubcommand(CLI::App& command) {
  if (CLI::Option* help = command.get_help_ptr()) help->group("Opciones");
}

}  // namespace cli
