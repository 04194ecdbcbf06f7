// insignias: the host shell of the insignia liquidation module on Linux. `run` makes one
// liquidation through libCInsCalc.so, `demo` makes one on a local demonstration database and
// `server` starts the application server.
#include <iostream>

#include "host/child_program.h"
#include "host/command_line.h"
#include "host/demo_database.h"
#include "host/liquidation_run.h"
#include "host/password.h"
#include "host/program_paths.h"

namespace {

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
      return host::RunLiquidation(settings, host::ReadPassword(settings.password_file), std::cout, std::cerr);
    }
    case host::Command::Run:
      break;
  }
  const host::Settings& settings = parsed.settings;
  if (settings.protocol == "DCOM" && settings.server.empty()) {
    std::cerr << "insignias: el protocolo DCOM necesita --server HOST:PORT\n";
    return host::kFailure;
  }
  if (settings.protocol != "DCOM" && settings.database.empty()) {
    std::cerr << "insignias: el protocolo " << settings.protocol << " necesita --database FILE\n";
    return host::kFailure;
  }
  if (settings.user.empty() || settings.company.empty()) {
    std::cerr << "insignias: faltan --user y --company\n";
    return host::kFailure;
  }
  return host::RunLiquidation(settings, host::ReadPassword(settings.password_file), std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "insignias: " << error.what() << '\n';
    return host::kFailure;
  }
}
