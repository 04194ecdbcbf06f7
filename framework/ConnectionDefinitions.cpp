/*
 * Turns a connection alias into the settings of a database connection, read from an INI file. The
 * file's place is worked out again on each call, so a change in the environment counts from the
 * next read. The alias, its section and its driver are checked before any setting is copied.
 */
#include "framework/ConnectionDefinitions.h"

#include <cstdlib>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/path_mapping.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace framework {

namespace {

rtl::String Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? rtl::String() : rtl::FromUtf8(value);
}

}  // namespace

std::filesystem::path ConnectionDefinitionsFile() {
  const char* configured = std::getenv("INSIGNIAS_CONNECTIONS");
  // A variable that is set but empty counts as not set.
  if (configured != nullptr && *configured != '\0') return configured;
  return rtl::UserDataFolder() / "insignias" / "connections.ini";
}

rtl::TStringList ReadConnectionDefinition(rtl::StringView alias) {
  const rtl::String file = rtl::FromUtf8(ConnectionDefinitionsFile().string());
  if (rtl::Trim(alias).empty()) throw rtl::EDatabaseError(u"No connection alias given");
  const rtl::TIniFile ini(file);
  if (!ini.SectionExists(alias))
    throw rtl::EDatabaseError(u"Connection definition '" + rtl::String(alias) + u"' not found in " + file);
  if (rtl::Trim(ini.ReadString(alias, u"DriverID", u"")).empty())
    throw rtl::EDatabaseError(u"Connection definition '" + rtl::String(alias) + u"' has no DriverID");

  rtl::TStringList keys;
  ini.ReadSection(alias, keys);
  rtl::TStringList settings;
  bool hasPassword = false;
  for (const rtl::String& key : keys) {
    // The first entry of a name is kept, and a later repeat is skipped.
    if (settings.IndexOfName(key) >= 0) continue;
    const rtl::String value = ini.ReadString(alias, key, u"");
    if (rtl::SameText(key, u"Password")) {
      // An empty password is left out, so the environment's password can still take its place
      // below.
      if (value.empty()) continue;
      hasPassword = true;
    }
    settings.Add(key + u"=" + value);
  }
  if (!hasPassword) {
    const rtl::String password = Environment("INSIGNIAS_DB_PASSWORD");
    if (!password.empty()) settings.Add(u"Password=" + password);
  }
  return settings;
}

}  // namespace framework
