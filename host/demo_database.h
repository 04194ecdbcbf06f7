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

// Employees insignias-server --init-demo makes faulty on purpose: without evaluation, inactive,
// with only insignias without points.
inline constexpr int kDemoFaultyEmployees[] = {1002, 1003, 1004};

// True when the text report holds errors and each is about one of the demo's faulty employees:
// the run ended as the demo's data intend.
bool EndedAsTheDemoIntends(const std::filesystem::path& text_report);

// The settings of the demo's run: LOCAL on that database as the demo user of company 1, for
// its date and the evaluation period of that date, unless `given` names its own.
Settings DemoSettings(const DemoDatabase& demo, const Settings& given, const std::filesystem::path& folder);

}  // namespace host
