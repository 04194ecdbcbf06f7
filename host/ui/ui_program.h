#pragma once
// `insignias ui`: the module's window served as a web page on loopback, for the user who
// started it, until the page or a signal ends it.
#include <ostream>
#include <string>

#include "host/liquidation_run.h"
#include "host/settings.h"

namespace host::ui {

// Loads the module with the settings' session and that password, serves its window on
// 127.0.0.1:port (0: a free port) and prints the page's address, token included, to `out`.
// Runs the UI thread's loop until the page closes the program or SIGINT/SIGTERM comes; the
// module is unloaded on every path. kFailure with the reason on `err` when it cannot start.
ExitStatus RunUi(const Settings& settings, const std::string& password, int port, std::ostream& out,
                 std::ostream& err);

}  // namespace host::ui
