// The authorizer behind SqliteConnection::restrict_to_reading: SELECT over the listed tables
// (directly or through a listed view) and functions; everything else, PRAGMA and ATTACH
// included, is denied while the statement is prepared.
#include "platform/dac/name_compare.h"
#include "platform/dac/sqlite/sqlite_session.h"

namespace dac {
namespace {

bool Listed(const SqliteSession& session, const char* name) noexcept {
  if (name == nullptr) return false;
  for (const auto& table : session.readable_tables)
    if (SameName(table, name)) return true;
  return false;
}

}  // namespace

int ReadOnlyAuthorizer(void* user_data, int action, const char* a1, const char*, const char*,
                       const char* trigger_or_view) noexcept {
  const auto& session = *static_cast<const SqliteSession*>(user_data);
  if (session.internal) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_READ:
      return Listed(session, a1) || Listed(session, trigger_or_view) ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

}  // namespace dac
