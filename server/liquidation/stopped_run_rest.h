#pragma once
// A run that follows stopped runs of its own range takes up where they left: the employees whose
// result they wrote are not liquidated again, the others (those not reached and those that failed)
// are. The stopped runs are the last ones of the company and dates, all stopped ('D', by their
// user or by the server) with the same process date and evaluation period; any other run of the
// company and dates that ended since (completed, abandoned, or of another process date or
// period) replaced their results in part, and the next run is a whole one again.
#include <vector>

#include "platform/dac/connection.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

struct StoppedRunRest {
  rtl::Integer stopped_run = 0;  // the newest stopped run taken up; 0 when there is none
  std::vector<double> done;      // codes of the employees already liquidated, ascending
};

// Requires: no transaction active on `db`. Costs one look at BP_HILIQ when there is nothing to
// take up.
StoppedRunRest ReadStoppedRunRest(dac::Connection& db, const RunInput& run);

// What the run's registry row adds to its description when it takes up stopped runs, in Spanish:
// the stopped run and how many of the listed employees it had liquidated.
rtl::String TakenUpDescription(rtl::Integer stopped_run, rtl::Integer already_liquidated);

}  // namespace server::liquidation
