/*
 * Chooses the connection class by driver name, ignoring ASCII case, and passes the settings to its
 * constructor, so a failed PostgreSQL connect throws from here.
 */
#include "platform/dac/open.h"

#include "platform/dac/database_error.h"
#include "platform/dac/postgres/pg_connection.h"
#include "platform/dac/sqlite/sqlite_connection.h"

namespace dac {

std::unique_ptr<Connection> Open(std::string_view driver_id, const ConnectionParams& params) {
  if (SameName(driver_id, "SQLITE")) return std::make_unique<SqliteConnection>(params);
  if (SameName(driver_id, "PG")) return std::make_unique<PgConnection>(params);
  // Known but unsupported drivers get their own message, distinct from a misspelt name.
  if (SameName(driver_id, "MSSQL") || SameName(driver_id, "ORA"))
    ThrowDatabaseError("Database driver '" + std::string(driver_id) + "' is not available on this system");
  ThrowDatabaseError("Unknown database driver '" + std::string(driver_id) + "'");
}

}  // namespace dac
