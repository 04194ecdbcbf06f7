#pragma once
// The version of a database's schema: what it is at, making an empty database at the current
// version, and bringing an older one up to it.
//
// Version 1 is the group files (schema/<dialect>/<group>.sql), which stay as they are. Each later
// change of any table is an upgrade step: a pair of files schema/sqlite/upgrade/<N>.sql and
// schema/postgresql/upgrade/<N>.sql that bring a database from version N-1 to N. Adding that pair
// is all a change needs: the build embeds it, CurrentVersion() grows by one, Initialise runs it
// after the groups and Upgrade runs it on older databases, each step in its own transaction with
// the version it brings, so a failing step leaves the database whole at the version before.
// The version lives in SV_ESQUE, one row.
#include <string_view>
#include <vector>

#include "platform/dac/connection.h"

namespace schema {

struct UpgradeStep {
  int version;  // the version it brings a database to
  std::string_view sql;
};
// Steps for versions 2, 3, ... in order, without a gap.
using UpgradeSteps = std::vector<UpgradeStep>;

// The embedded steps of the driver's dialect. Raises rtl::EDatabaseError when the steps of the
// two dialects do not run 2, 3, ... alike without a gap (a build with a file missing).
UpgradeSteps EmbeddedSteps(std::string_view driver_id);

// 1 plus the number of embedded upgrade steps; raises as EmbeddedSteps.
int CurrentVersion();

enum class DatabaseState {
  Empty,        // no table at all
  Unversioned,  // this suite's tables from before the schema carried a version
  Foreign,      // tables of something else
  Versioned,    // carries a version
};

struct DatabaseSchema {
  DatabaseState state = DatabaseState::Empty;
  int version = 0;  // Versioned only
};

// What the database (the connection's schema on PostgreSQL) holds; only reads.
DatabaseSchema Inspect(dac::Connection& connection);

// Makes every group's tables, runs every upgrade step and records the current version, all or
// nothing. Raises rtl::EDatabaseError, and writes nothing, unless the database is Empty and
// its UPPER changes every letter (see letter_case.h).
void Initialise(dac::Connection& connection);
void Initialise(dac::Connection& connection, const UpgradeSteps& steps);

// Brings an Unversioned or older database to the current version, one step per transaction,
// and returns the version it was at (0: Unversioned). Raises rtl::EDatabaseError, and writes
// nothing, for an Empty or Foreign database or one newer than this build.
int Upgrade(dac::Connection& connection);
// The same with other steps than the embedded ones (the current version is then 1 + their count).
int Upgrade(dac::Connection& connection, const UpgradeSteps& steps);

}  // namespace schema
