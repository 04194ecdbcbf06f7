#pragma once
// How every command of insignias ends on an error: what it printed so far stays, the reason
// goes to the error stream after "insignias: ", and the status is 2.
#include <exception>
#include <ostream>

#include "host/liquidation_run.h"

namespace host {

template <typename Body>
ExitStatus EndingOnFailure(std::ostream& out, std::ostream& err, Body body) {
  try {
    return body();
  } catch (const std::exception& error) {
    out << std::flush;
    err << "insignias: " << error.what() << '\n';
    return kFailure;
  }
}

}  // namespace host
