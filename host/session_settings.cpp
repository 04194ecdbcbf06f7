/*
 * Fills the module's load parameters; the protocol test is exact, so "dcom" would put the database
 * in `server`.
 */
#include "host/session_settings.h"

namespace host {

Session SessionFor(const Settings& settings, const std::string& password) {
  Session s;
  s.protocol = settings.protocol;
  s.alias = settings.alias;
  s.server = settings.protocol == "DCOM" ? settings.server : settings.database;
  s.user = settings.user;
  s.password = password;
  s.company = settings.company;
  return s;
}

}  // namespace host
