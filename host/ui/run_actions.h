#pragma once
// What the page may ask of a run beside the module's window (see run_control.h), as the page's
// server sees it.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace host::ui {

class RunActions {
 public:
  virtual ~RunActions() = default;
  // Asks the live run to stop; false when none is live.
  virtual bool Stop() = 0;
  // The company's last runs ({"runs": [...]}, or {"error": reason}).
  virtual nlohmann::json LastRuns() = 0;
  // The run's results as CSV; nullopt with `reason` set when they cannot be had.
  virtual std::optional<std::string> ResultsCsv(int run, std::string& reason) = 0;
};

}  // namespace host::ui
