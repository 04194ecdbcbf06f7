#pragma once
// The general library's error log works on a framework::SDatabase; a run opens one on its
// database and then does all its work through that connection, so results, log entries and
// registry rows share one transaction (and, on SQLite, one writer).
#include <memory>

#include "framework/SDatabase.h"
#include "platform/dac/connection.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

// A connected SDatabase on the run's database: opened with `where` when the caller gave it, else,
// for SQLite, on the file `db` has open. Requires: no transaction active on `db`. Raises
// rtl::EDatabaseError when the database cannot be reached that way (PostgreSQL without `where`).
std::unique_ptr<framework::SDatabase> LibraryDatabase(dac::Connection& db, const RunDatabase* where);

// The file of an SQLite connection's main database; empty for one in memory.
rtl::String SqliteFile(dac::Connection& db);

}  // namespace server::liquidation
