#pragma once
// The demonstration: an embedded SQLite database under the user's data folder, made once by
// insignias-server --init-demo, with its own random password kept beside it (mode 0600).
#include <filesystem>

#include "host/settings.h"

namespace host {

inline constexpr int kDemoEmployees = 300;

struct DemoDatabase {
  std::filesystem::path database;
  std::filesystem::path password_file;
  std::string date;  // a process date of the demo's data, DD/MM/YYYY
};

// The demo database in `folder`, created when missing and upgraded to the current schema
// version when an earlier program made it. A creation that fails leaves nothing behind; a
// failure raises std::runtime_error.
DemoDatabase PrepareDemoDatabase(const std::filesystem::path& folder);

// The settings of the demo's run: LOCAL on that database as the demo user of company 1, for
// its date and the evaluation period of that date, unless `given` names its own.
Settings DemoSettings(const DemoDatabase& demo, const Settings& given, const std::filesystem::path& folder);

}  // namespace host
