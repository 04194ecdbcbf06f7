// User and program codes are compared through the database's UPPER. A database whose UPPER
// changes only ASCII letters makes "peña" and "PEÑA" two codes: it is told apart, it is not
// initialised, and the reason says how to make one that works; an SQLite file whose user code
// index was built with SQLite's own UPPER gets the index rebuilt by the upgrade.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/dac/open.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/letter_case.h"
#include "schema/schema_version.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace {

bool Contains(const rtl::String& text, std::string_view part) {
  return rtl::ToUtf8(text).find(part) != std::string::npos;
}

TEST(NarrowLetterCase, DatabasesWhoseUpperChangesEveryLetterPass) {
  test_support::SqliteTempFile file;
  EXPECT_FALSE(schema::NarrowLetterCase(*dac::Open("SQLITE", file.params())));
  test_support::PgDatabase utf8;
  EXPECT_FALSE(schema::NarrowLetterCase(*utf8.open()));
}

TEST(NarrowLetterCase, APostgresqlDatabaseOfCharacterTypeCIsNamedAndNotInitialised) {
  test_support::PgDatabase database("C");
  auto db = database.open();
  const auto problem = schema::NarrowLetterCase(*db);
  ASSERT_TRUE(problem);
  EXPECT_TRUE(Contains(*problem, "LC_CTYPE, es 'C'")) << rtl::ToUtf8(*problem);
  EXPECT_TRUE(Contains(*problem, "LC_CTYPE 'C.UTF-8'")) << rtl::ToUtf8(*problem);
  try {
    schema::Initialise(*db);
    ADD_FAILURE() << "initialised";
  } catch (const rtl::EDatabaseError& error) {
    EXPECT_TRUE(Contains(error.Message(), "No se inicializa: la base de datos cambia a mayúsculas solo"))
        << rtl::ToUtf8(error.Message());
  }
  EXPECT_EQ(schema::Inspect(*db).state, schema::DatabaseState::Empty);
}

void RawExec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

TEST(SqliteUserCodeIndex, TheUpgradeRebuildsAnIndexBuiltWithAsciiOnlyUpper) {
  test_support::SqliteTempFile file;
  auto up_to_3 = schema::EmbeddedSteps("SQLITE");
  up_to_3.resize(2);  // versions 2 and 3
  schema::Initialise(*dac::Open("SQLITE", file.params()), up_to_3);
  // The file as a program on SQLite's own library (whose UPPER leaves 'ñ') left it at version 3.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.path().c_str(), &raw), SQLITE_OK);
  RawExec(raw,
          "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, PAS_HASH, TIP_USUA, ACT_ESTA) "
          "VALUES ('peña', 'Peña', 'x', 'OPE', 'A')");
  RawExec(raw, "REINDEX GN_USUAR_CODIGO");
  sqlite3_close(raw);

  auto db = dac::Open("SQLITE", file.params());
  const auto first_value = [&](const char* sql) {
    auto st = db->prepare(sql);
    st->step();
    const auto value = st->value(0);
    return value.kind() == dac::Value::Kind::Text ? value.as_text() : std::to_string(value.as_integer());
  };
  const char* kIntegrity = "PRAGMA integrity_check";
  const char* kFound = "SELECT COUNT(*) FROM GN_USUAR WHERE UPPER(RTRIM(COD_USUA)) = 'PEÑA'";
  EXPECT_NE(first_value(kIntegrity), "ok");  // the key 'PEñA' is not what UPPER gives now
  EXPECT_EQ(schema::Upgrade(*db), 3);
  EXPECT_EQ(first_value(kIntegrity), "ok");
  EXPECT_EQ(first_value(kFound), "1") << "peña not found by PEÑA";
}

}  // namespace
