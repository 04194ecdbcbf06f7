#pragma once
// `insignias results --run ID`: the results a run wrote (those no later run has replaced), as
// CSV, to a file or to the standard output.
#include <ostream>
#include <string>

#include "host/liquidation_run.h"
#include "host/settings.h"

namespace host {

struct ResultsOptions {
  int run = 0;
  std::string output;          // the CSV file; empty: the standard output
  bool decimal_comma = false;  // "12,50" and ';' between fields, as the suite writes them
};

ExitStatus WriteResults(const Settings& settings, const ResultsOptions& options, const std::string& password,
                        std::ostream& out, std::ostream& err);

}  // namespace host
