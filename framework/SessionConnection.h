#pragma once
// A connection of its own to the session's application server, made the way the suite's
// worker threads make it: for DCOM the server process on gStParSrv; for any other protocol the
// local server object, pointed at the protocol's server with Set_Appserver; then logged in
// with the session's credentials. Used by a module's worker and by a host that calls the
// server beside the module (to stop a run, to follow it, to read past runs).
#include "framework/SDCOMConnection.h"
#include "framework/api.h"
#include "platform/ole/variant.h"

namespace framework {

// Sets the connection's computer and class identity for the session's protocol; closes it first.
FRAMEWORK_API void PrepareSessionConnection(SDCOMConnection& pDcomCnction);

// The nine elements ProgramLogin expects, from the session globals.
FRAMEWORK_API ole::Variant SessionLoginRecord();

// On an open connection: Set_Appserver when the protocol is not DCOM, then ProgramLogin with
// the record, once more when the first answer is not 0. Raises rtl::Exception "Error al iniciar
// sesión: " and the server's text when the second answer is below 2.
FRAMEWORK_API void LogInSession(SDCOMConnection& pDcomCnction, ole::Variant pVaRegistro);

}  // namespace framework
