#pragma once
// The command line of insignias: `run`, `demo`, `ui`, `runs`, `results` and `server`, with the settings of a
// run from --config FILE and the options, an option winning over the file.
#include <optional>
#include <string>
#include <vector>

#include "host/results_command.h"
#include "host/runs_command.h"
#include "host/settings.h"

namespace host {

enum class Command { Run, Demo, Server, Ui, Runs, Results };

struct CommandLine {
  Command command = Command::Run;
  Settings settings;
  // Everything after `server`, handed to insignias-server unchanged.
  std::vector<std::string> server_arguments;
  // `ui --port N`: the page's port; 0 lets the system pick a free one.
  int ui_port = 0;
  RunsOptions runs;
  ResultsOptions results;
  // Set when the program ends at once (--help, or a command line it refuses): what to print
  // and the exit status.
  std::optional<int> exit_code;
  std::string message;
};

// Reads argv. A refused command line gives exit status 2 and says why; a password given as an
// option is refused, since a command line is visible to every user of the machine.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace host
