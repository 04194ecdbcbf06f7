#pragma once
// The suite's database schema: the tables of each group ("general", ...) for SQLite and
// PostgreSQL, from the SQL files of schema/ embedded at build time. A database the server
// serves is made and upgraded through schema_version.h, which builds on these.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dac/connection.h"

namespace schema {

// Creates every table of the group in the connection's dialect (driver "SQLITE" or "PG"), all
// or nothing: the statements run in one transaction, or inside the caller's when one is active
// (the caller then decides). Raises rtl::EDatabaseError for a group the dialect does not have
// and with the database's message when a statement fails (a table that already exists).
void Create(dac::Connection& connection, std::string_view group);

// The SQL text of the group for the driver, exactly as in its file. Raises like Create.
std::string_view Text(std::string_view driver_id, std::string_view group);

// Runs every statement of a script, all or nothing as Create does.
void RunScript(dac::Connection& connection, std::string_view script);

// The folder of schema/ that holds the driver's dialect ("sqlite", "postgresql"). Raises
// rtl::EDatabaseError for a driver the schema has no SQL for.
std::string_view DialectOf(std::string_view driver_id);

// The groups the driver's dialect has, sorted.
std::vector<std::string> Groups(std::string_view driver_id);

}  // namespace schema
