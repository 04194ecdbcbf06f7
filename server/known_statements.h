#pragma once
// EjecutarSQL: the only statements it runs are the library's three clean-up deletes (registry,
// error log and its header), recognised by their text and run as the server's own copy with the
// values bound, for the logged-in user's own sessions and companies.
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"
#include "server/database.h"
#include "server/liquidation_api.h"
#include "server/session_store.h"

namespace server {

// `input` is [statement, company, number, user, program]. Returns 0 with `output` = [rows
// deleted (i4)], or 1 with `errorText` saying why nothing ran (an unknown statement, another
// user, a company or session that is not the caller's, a database error).
int RunKnownStatement(Database& database, const SessionStore& sessions, const SessionInfo& who,
                      const ole::Variant& input, ole::Variant& output, rtl::String& errorText);

}  // namespace server
