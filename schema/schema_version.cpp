#include "schema/schema_version.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/embedded_sql.h"
#include "schema/letter_case.h"
#include "schema/own_transaction.h"
#include "schema/schema.h"

namespace schema {
namespace {

constexpr std::string_view kVersionTable = "SV_ESQUE";
// Tables that every database of this suite has had since before the version was kept.
constexpr std::string_view kSuiteTables[] = {"GN_USUAR", "GN_EMPRE", "GN_RGPRO", "GN_DLOGE", "BP_EJLIQ"};

UpgradeSteps StepsOf(std::string_view dialect) {
  UpgradeSteps steps;
  for (const auto& step : detail::EmbeddedUpgrades())
    if (step.dialect == dialect) steps.push_back({step.version, step.text});
  std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.version < b.version; });
  return steps;
}

rtl::String Decimal(int v) { return rtl::FromUtf8(std::to_string(v)); }

int VersionAfter(const UpgradeSteps& steps) { return 1 + static_cast<int>(steps.size()); }

std::int64_t Count(dac::Connection& connection, std::string_view sql, std::string_view name = {}) {
  auto st = connection.prepare(sql);
  if (!name.empty()) st->bind("NAME", dac::DataType::String, dac::Value::text(std::string(name)));
  st->step();
  return st->value(0).as_integer();
}

// Tables (and views) of the connection's schema, SQLite's own left out.
std::int64_t TableCount(dac::Connection& connection) {
  if (connection.driver_id() == "PG")
    return Count(connection,
                 "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()");
  return Count(connection, "SELECT COUNT(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
}

// Asked of the catalogue, so that a missing table never fails a statement (which on
// PostgreSQL would end the caller's transaction).
bool HasTable(dac::Connection& connection, std::string_view table) {
  if (connection.driver_id() == "PG")
    return Count(connection,
                 "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                 "AND UPPER(table_name) = :NAME",
                 table) > 0;
  return Count(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = :NAME",
               table) > 0;
}

int ReadVersion(dac::Connection& connection) {
  auto st = connection.prepare("SELECT MAX(NUM_VERS) FROM SV_ESQUE");
  st->step();
  const auto value = st->value(0);
  return value.is_null() ? 0 : static_cast<int>(value.as_integer());
}

void WriteVersion(dac::Connection& connection, int version) {
  connection.execute("DELETE FROM SV_ESQUE");
  auto st = connection.prepare("INSERT INTO SV_ESQUE (NUM_VERS) VALUES (:V)");
  st->bind("V", dac::DataType::Integer, dac::Value::integer(version));
  st->step();
}

// Runs the steps after `from`, each with its version in one transaction.
void RunStepsAfter(dac::Connection& connection, int from, const UpgradeSteps& steps) {
  for (const auto& step : steps) {
    if (step.version <= from) continue;
    OwnTransaction transaction(connection);
    if (ReadVersion(connection) >= step.version) continue;  // another process upgraded meanwhile
    RunScript(connection, step.sql);
    WriteVersion(connection, step.version);
    transaction.Commit();
  }
}

}  // namespace

UpgradeSteps EmbeddedSteps(std::string_view driver_id) {
  const auto dialect = DialectOf(driver_id);
  const auto sqlite = StepsOf("sqlite"), postgresql = StepsOf("postgresql");
  for (std::size_t i = 0; i < std::max(sqlite.size(), postgresql.size()); ++i) {
    const int expected = static_cast<int>(i) + 2;
    if (i >= sqlite.size() || i >= postgresql.size() || sqlite[i].version != expected ||
        postgresql[i].version != expected)
      throw rtl::EDatabaseError(u"Falta un paso de actualización del esquema a la versión " +
                                Decimal(expected) + u" en SQLite o en PostgreSQL");
  }
  return dialect == "sqlite" ? sqlite : postgresql;
}

int CurrentVersion() { return VersionAfter(EmbeddedSteps("SQLITE")); }

DatabaseSchema Inspect(dac::Connection& connection) {
  if (HasTable(connection, kVersionTable)) return {DatabaseState::Versioned, ReadVersion(connection)};
  if (TableCount(connection) == 0) return {DatabaseState::Empty, 0};
  for (auto table : kSuiteTables)
    if (!HasTable(connection, table)) return {DatabaseState::Foreign, 0};
  return {DatabaseState::Unversioned, 0};
}

void Initialise(dac::Connection& connection) {
  Initialise(connection, EmbeddedSteps(connection.driver_id()));
}

void Initialise(dac::Connection& connection, const UpgradeSteps& steps) {
  OwnTransaction transaction(connection);
  if (Inspect(connection).state != DatabaseState::Empty)
    throw rtl::EDatabaseError(
        u"La base de datos ya tiene tablas: solo se inicializa una base de datos vacía (para una de "
        u"este sistema de una versión anterior use la actualización del esquema)");
  if (const auto problem = NarrowLetterCase(connection))
    throw rtl::EDatabaseError(u"No se inicializa: " + *problem + u" e inicialícela allí");
  for (const auto& group : Groups(connection.driver_id())) Create(connection, group);
  RunScript(connection, "CREATE TABLE SV_ESQUE (NUM_VERS INTEGER NOT NULL)");
  WriteVersion(connection, 1);
  for (const auto& step : steps) {
    RunScript(connection, step.sql);
    WriteVersion(connection, step.version);
  }
  transaction.Commit();
}

int Upgrade(dac::Connection& connection) {
  return Upgrade(connection, EmbeddedSteps(connection.driver_id()));
}

int Upgrade(dac::Connection& connection, const UpgradeSteps& steps) {
  const int current = VersionAfter(steps);
  const auto found = Inspect(connection);
  switch (found.state) {
    case DatabaseState::Empty:
      throw rtl::EDatabaseError(u"La base de datos está vacía: inicialícela en lugar de actualizarla");
    case DatabaseState::Foreign:
      throw rtl::EDatabaseError(
          u"La base de datos tiene tablas que no son de este sistema: no se actualiza (indique la base "
          u"de datos de la liquidación de insignias)");
    case DatabaseState::Unversioned: {
      // The server used to make its session tables on first use; a database it never served lacks them.
      OwnTransaction transaction(connection);
      if (!HasTable(connection, "SV_CONEX")) Create(connection, "sessions");
      RunScript(connection, "CREATE TABLE SV_ESQUE (NUM_VERS INTEGER NOT NULL)");
      WriteVersion(connection, 1);
      transaction.Commit();
      RunStepsAfter(connection, 1, steps);
      return 0;
    }
    case DatabaseState::Versioned:
      break;
  }
  if (found.version > current)
    throw rtl::EDatabaseError(u"La base de datos está en la versión " + Decimal(found.version) +
                              u" del esquema, más nueva que la " + Decimal(current) +
                              u" de este programa: use una versión del programa que la conozca");
  RunStepsAfter(connection, found.version, steps);
  return found.version;
}

}  // namespace schema
