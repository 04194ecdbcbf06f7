#pragma once
// The server serves only a database made for it, at the schema version it knows; anything else
// (an empty file, another application's database, an older or newer schema) is refused before
// a single row is written, with what to do about it.
#include <string_view>

#include "platform/dac/connection.h"

namespace server {

// Raises rtl::EDatabaseError with a message that names `display_name` and the command that
// initialises or upgrades it, unless the database is at the current schema version.
void RequireServableSchema(dac::Connection& db, std::string_view display_name);

}  // namespace server
