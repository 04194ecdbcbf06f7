// insignias: the host shell of the insignia liquidation module on Linux. `run` makes one
// liquidation through libCInsCalc.so, `demo` makes one on a local demonstration database and
// `server` starts the application server; `ui` serves the module's window as a web page; `runs`
// lists the last runs and `results` writes a run's results as CSV.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/failure_explanation.h"
#include "host/child_program.h"
#include "host/command_line.h"
#include "host/demo_database.h"
#include "host/liquidation_run.h"
#include "host/password.h"
#include "host/program_paths.h"
#include "host/ui/ui_program.h"

namespace {

// Why the session's settings cannot make a session, empty when they can.
std::string MissingSetting(const host::Settings& settings) {
  if (settings.protocol == "DCOM" && settings.server.empty())
    return "el protocolo DCOM necesita --server HOST:PORT";
  if (settings.protocol != "DCOM" && settings.database.empty())
    return "el protocolo " + settings.protocol + " necesita --database FILE";
  if (settings.user.empty() || settings.company.empty()) return "faltan --user y --company";
  return {};
}

int Main(int argc, char** argv) {
  const host::CommandLine parsed = host::ParseCommandLine(argc, argv);
  if (parsed.exit_code) {
    (*parsed.exit_code == 0 ? std::cout : std::cerr) << parsed.message;
    return *parsed.exit_code;
  }
  switch (parsed.command) {
    case host::Command::Server: {
      std::cerr << "insignias: "
                << host::ReplaceWithProgram(host::FindShippedFile("insignias-server"),
                                            parsed.server_arguments)
                << '\n';
      return host::kFailure;
    }
    case host::Command::Demo: {
      const auto folder = host::UserDataFolder();
      const auto demo = host::PrepareDemoDatabase(folder);
      const host::Settings settings = host::DemoSettings(demo, parsed.settings, folder);
      std::vector<std::filesystem::path> reports;
      const auto status = host::RunLiquidation(settings, host::ReadPassword(settings.password_file),
                                               std::cout, std::cerr, &reports);
      if (status != host::kEndedWithErrors) return status;
      // The demo's faulty rows are there to make errors: those, and only those, are its success.
      const auto text = std::find_if(reports.begin(), reports.end(), [](const std::filesystem::path& file) {
        return file.extension() == ".txt";
      });
      if (text != reports.end() && host::EndedAsTheDemoIntends(*text)) {
        std::cout << "La demostración terminó como se esperaba: los errores del informe son los de sus "
                     "empleados defectuosos a propósito.\n";
        return host::kSuccess;
      }
      std::cout << "La demostración terminó con errores que no son los de sus datos: revise el informe.\n";
      return status;
    }
    case host::Command::Run:
    case host::Command::Ui:
    case host::Command::Runs:
    case host::Command::Results:
      break;
  }
  const host::Settings& settings = parsed.settings;
  if (const std::string missing = MissingSetting(settings); !missing.empty()) {
    std::cerr << "insignias: " << missing << '\n';
    return host::kFailure;
  }
  if (parsed.command == host::Command::Runs)
    return host::ListRuns(settings, parsed.runs, host::ReadPassword(settings.password_file), std::cout,
                          std::cerr);
  if (parsed.command == host::Command::Results)
    return host::WriteResults(settings, parsed.results, host::ReadPassword(settings.password_file), std::cout,
                              std::cerr);
  if (parsed.command == host::Command::Ui)
    return host::ui::RunUi(settings, host::ReadPassword(settings.password_file), parsed.ui_port, std::cout,
                           std::cerr);
  return host::RunLiquidation(settings, host::ReadPassword(settings.password_file), std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "insignias: " << cli::ExplainFailure(error.what()) << '\n';
    return host::kFailure;
  }
}
