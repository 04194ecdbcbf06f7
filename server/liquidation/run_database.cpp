#include "server/liquidation/run_database.h"

#include "platform/dac/name_compare.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/column_values.h"

namespace server::liquidation {
namespace {

// The file of the connection's main database.
rtl::String SqliteFile(dac::Connection& db) {
  const auto list = db.prepare("SELECT file FROM pragma_database_list WHERE name = 'main'");
  if (list->step() != dac::StepResult::Row)
    throw rtl::EDatabaseError(u"La base de datos SQLite no tiene archivo");
  return TextOf(list->value(0));
}

}  // namespace

std::unique_ptr<framework::SDatabase> LibraryDatabase(dac::Connection& db) {
  if (!dac::SameName(db.driver_id(), "SQLITE"))
    throw rtl::EDatabaseError(u"El log de errores de la liquidación no puede compartir una conexión " +
                              rtl::FromUtf8(db.driver_id()) + u" todavía");
  const rtl::String file = SqliteFile(db);
  if (file.empty())
    throw rtl::EDatabaseError(u"La base de datos SQLite de la liquidación debe ser un archivo");
  auto database = std::make_unique<framework::SDatabase>();
  database->SetDriverName(u"SQLITE");
  database->Params().Add(u"Database=" + file);
  database->SetLoginPrompt(false);
  database->Open();
  return database;
}

}  // namespace server::liquidation
