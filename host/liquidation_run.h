#pragma once
// One liquidation as a user makes it on the module's window: date, period, query, start,
// progress, closing message and, after errors, the error report written to files.
#include <filesystem>
#include <ostream>
#include <vector>

#include "host/settings.h"

namespace host {

// kStopped: the operator stopped the run (Ctrl+C or SIGTERM) and it ended before its last
// employee; kLeftAtOnce: a second Ctrl+C left without waiting for the run's end.
enum ExitStatus { kSuccess = 0, kEndedWithErrors = 1, kFailure = 2, kStopped = 3, kLeftAtOnce = 130 };

// Runs the liquidation the settings describe with that password, printing what the user is
// shown to `out` and a failure's reason to `err`. The module is unloaded on every path. After
// errors, `reports` (when given) receives the error report's files.
ExitStatus RunLiquidation(const Settings& settings, const std::string& password, std::ostream& out,
                          std::ostream& err, std::vector<std::filesystem::path>* reports = nullptr);

}  // namespace host
