/*
 * Opens the separate framework connection a run works through, either from the caller's parameters
 * or, for SQLite, from the file name the given connection reports. Whichever way is taken,
 * Connected does the opening and the SQLite tuning.
 */
#include "server/liquidation/run_database.h"

#include "platform/dac/name_compare.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/column_values.h"

namespace server::liquidation {
namespace {

std::unique_ptr<framework::SDatabase> Connected(rtl::StringView driver, const dac::ConnectionParams& params) {
  auto database = std::make_unique<framework::SDatabase>();
  database->SetDriverName(driver);
  // DriverID is left out because SetDriverName has already set it; the others go in as
  // "name=value" entries.
  for (const auto& [name, value] : params)
    if (!dac::SameName(name, "DriverID")) database->Params().Add(rtl::FromUtf8(name + "=" + value));
  database->SetLoginPrompt(false);
  database->Open();
  // Both settings last as long as this connection. A negative cache_size counts KiB, so this one
  // is 64 MiB.
  if (dac::SameName(rtl::ToUtf8(driver), "SQLITE")) {
    // A run passes over its range three times (employees, facts, results): a page cache that
    // holds it keeps the later passes off the file, and DISTINCT and GROUP BY sort in memory.
    database->ExecSQL(u"PRAGMA cache_size = -65536");
    database->ExecSQL(u"PRAGMA temp_store = MEMORY");
  }
  return database;
}

}  // namespace

rtl::String SqliteFile(dac::Connection& db) {
  const auto list = db.prepare("SELECT file FROM pragma_database_list WHERE name = 'main'");
  if (list->step() != dac::StepResult::Row)
    throw rtl::EDatabaseError(u"La base de datos SQLite no tiene archivo");
  return TextOf(list->value(0));
}

std::unique_ptr<framework::SDatabase> LibraryDatabase(dac::Connection& db, const RunDatabase* where) {
  if (where != nullptr) return Connected(rtl::FromUtf8(where->driver_id), where->params);
  if (!dac::SameName(db.driver_id(), "SQLITE"))
    throw rtl::EDatabaseError(u"La liquidación necesita los datos de conexión de su base de datos " +
                              rtl::FromUtf8(db.driver_id()) + u" para el log de errores");
  const rtl::String file = SqliteFile(db);
  // A database in memory belongs to its own connection; opening it by name again would give a
  // different, empty one.
  if (file.empty())
    throw rtl::EDatabaseError(u"La base de datos SQLite de la liquidación debe ser un archivo");
  return Connected(u"SQLITE", {{"Database", rtl::ToUtf8(file)}});
}

}  // namespace server::liquidation
