#pragma once
// `insignias runs`: the last runs of the company as a table, CSV or JSON.
#include <ostream>
#include <string>

#include "host/liquidation_run.h"
#include "host/settings.h"

namespace host {

struct RunsOptions {
  int last = 20;                 // how many, newest first
  std::string format = "table";  // "table", "csv" or "json"
};

ExitStatus ListRuns(const Settings& settings, const RunsOptions& options, const std::string& password,
                    std::ostream& out, std::ostream& err);

}  // namespace host
