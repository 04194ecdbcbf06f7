#pragma once
// Where the password of a run comes from: never the command line, never printed.
#include <string>

namespace host {

// The first line of `password_file` when given, else INSIGNIAS_PASSWORD when set, else asked
// on the terminal without echo. Raises std::runtime_error when none of them gives one.
std::string ReadPassword(const std::string& password_file);

}  // namespace host
