#pragma once
// A stop asked of a live run, kept in the database so that any server process can ask it and
// the run sees it wherever it runs (RequestRunStop of liquidation_api.h marks it): the run's GN_RGPRO row
// carries RES_RGPR 'D' once asked. The run looks at it each time it commits a group of employees, so it stops
// after whole employees.
#include "platform/dac/connection.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

// Whether the run's registry row carries the mark. In the caller's transaction.
bool RunStopAsked(dac::Connection& db, const RunInput& run);

}  // namespace server::liquidation
