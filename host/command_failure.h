#pragma once
// How every command of insignias ends on an error: what it printed so far stays, the reason
// goes to the error stream after "insignias: " (a lower layer's English explained in Spanish),
// and the status is 2.
#include <exception>
#include <ostream>

#include "cli/failure_explanation.h"
#include "host/liquidation_run.h"

namespace host {

template <typename Body>
ExitStatus EndingOnFailure(std::ostream& out, std::ostream& err, Body body) {
  try {
    return body();
  } catch (const std::exception& error) {
    out << std::flush;
    err << "insignias: " << cli::ExplainFailure(error.what()) << '\n';
    return kFailure;
  }
}

}  // namespace host
