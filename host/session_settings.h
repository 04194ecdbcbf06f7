#pragma once
// The load parameters of the module for a host's settings and the user's password.
#include <string>

#include "host/module_library.h"
#include "host/settings.h"

namespace host {

// DCOM reaches the server at `server`; any other protocol opens `database` itself.
Session SessionFor(const Settings& settings, const std::string& password);

}  // namespace host
