#pragma once
// The general library's error log works on a framework::SDatabase; a run gives it one on the
// run's own database, and the run then writes through that connection only, so results, log
// entries and registry rows share one transaction.
#include <memory>

#include "framework/SDatabase.h"
#include "platform/dac/connection.h"

namespace server::liquidation {

// A connected SDatabase on the database of `db`. Requires: no transaction active on `db`.
// Raises rtl::EDatabaseError when the database cannot be reached that way.
std::unique_ptr<framework::SDatabase> LibraryDatabase(dac::Connection& db);

}  // namespace server::liquidation
