#pragma once
// Where direct connections find their settings: an INI file with one section per connection
// alias (keys DriverID, Database, Server, Port, User_Name, Password and any driver setting).
#include <filesystem>

#include "framework/api.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace framework {

// $INSIGNIAS_CONNECTIONS when set, else <user data folder>/insignias/connections.ini.
FRAMEWORK_API std::filesystem::path ConnectionDefinitionsFile();

// The alias's settings as NAME=VALUE lines, in file order. The password comes from the file,
// or from $INSIGNIAS_DB_PASSWORD when the file has none. Raises EDatabaseError when the alias
// has no section or no DriverID; the messages never hold the password.
FRAMEWORK_API rtl::TStringList ReadConnectionDefinition(rtl::StringView alias);

}  // namespace framework
