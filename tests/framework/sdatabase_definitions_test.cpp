// Direct connections take their settings from the connection definitions by alias; the
// password from the file or the environment, never shown in an error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "framework/ConnectionDefinitions.h"
#include "framework/SDatabase.h"
#include "framework/SQuery.h"
#include "framework/Ugnproce.h"
#include "platform/data/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "support/pg_cluster.h"
#include "support/scoped_env.h"
#include "support/sqlite_temp_file.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Turns the exception an action raises into its message, so that a test can match on the text.
// With no exception it gives a fixed text, so a HasSubstr check on the expected message fails and
// prints what happened. A Not(HasSubstr) check would pass on that text, so it needs a positive
// check on the same message beside it.
std::string What(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

using test_support::ScopedEnv;

// Points INSIGNIAS_CONNECTIONS at a file in a folder of the test's own and clears
// INSIGNIAS_DB_PASSWORD, so the developer's own settings can't leak in. A test first calls Write,
// then loads an alias through SDatabase or ReadConnectionDefinition.
class ConnectionDefinitions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed can be the same for every test of a run, so the fixture's address tells apart
    // fixtures that are alive together. An address may be used again later, by which time TearDown
    // has removed the folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("conn_defs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(folder_);
    file_ = folder_ / "connections.ini";
    definitions_.emplace("INSIGNIAS_CONNECTIONS", file_.c_str());
    password_.emplace("INSIGNIAS_DB_PASSWORD", nullptr);
  }
  void TearDown() override {
    password_.reset();
    definitions_.reset();
    std::filesystem::remove_all(folder_);
    // The alias is a global that outlives the fixture. Left set, it would give LoadDefinition() an
    // alias in a later test that expects none.
    framework::gStAliasCnx.clear();
  }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next line reads it. A second call replaces the earlier text.
  void Write(const std::string& text) { std::ofstream(file_) << text; }

  std::filesystem::path folder_;
  std::filesystem::path file_;
  // Optional because the value depends on file_, which is known only in SetUp, and because
  // TearDown ends the override before it removes the folder.
  std::optional<ScopedEnv> definitions_;
  std::optional<ScopedEnv> password_;
  test_support::SqliteTempFile sqlite_;
};

}  // namespace

TEST_F(ConnectionDefinitions, AliasSectionBecomesTheParamsAndTheConnectionWorks) {
  // OTRA comes first with another driver, so reading the wrong section would show as PG. The
  // section is written Nomina and asked for as NOMINA, which checks that case makes no difference.
  Write("[OTRA]\nDriverID=PG\n\n[Nomina]\nDriverID=SQLITE\nDatabase=" + sqlite_.path().string() +
        "\nBusyTimeout=200\nPassword=from-file\n");
  framework::SDatabase db;
  db.LoadDefinition(u"NOMINA");
  EXPECT_EQ(db.DriverName(), u"SQLITE");
  EXPECT_EQ(db.Params().Values(u"BusyTimeout"), u"200");
  EXPECT_EQ(db.Params().Values(u"Password"), u"from-file");
  EXPECT_FALSE(db.STransac());
  EXPECT_EQ(db.SIsolationLevel(), 0);

  db.ExecSQL(u"CREATE TABLE t (x INTEGER)");
  framework::SQuery query;
  query.SetConnection(&db);
  query.SQL().Add(u"SELECT COUNT(*) AS N FROM t");
  query.Open();
  // COUNT(*) gives one row even on an empty table, so N can be read and is 0.
  EXPECT_EQ(query.FieldByName(u"N")->AsInteger(), 0);
  // OTRA is in the file, so the refusal comes from the open connection and not from a missing
  // section.
  EXPECT_THAT(What([&] { db.LoadDefinition(u"OTRA"); }), HasSubstr("open connection"));
}

TEST_F(ConnectionDefinitions, PasswordComesFromTheFileElseFromTheEnvironment) {
  Write("[WITH]\nDriverID=PG\nPassword=in-file\n[WITHOUT]\nDriverID=PG\nUser_Name=app\n");
  // Set for both cases: WITH shows that the file's password wins, WITHOUT that the environment
  // fills the gap.
  ScopedEnv env("INSIGNIAS_DB_PASSWORD", "from-env");
  const struct {
    const char16_t* alias;
    const char16_t* password;
  } cases[] = {{u"WITH", u"in-file"}, {u"WITHOUT", u"from-env"}};
  for (const auto& c : cases) {
    const rtl::TStringList params = framework::ReadConnectionDefinition(c.alias);
    EXPECT_EQ(params.Values(u"Password"), c.password) << rtl::ToUtf8(c.alias);
  }
}

TEST_F(ConnectionDefinitions, PostgreSqlDefinitionWithThePasswordFromTheEnvironmentConnects) {
  test_support::PgDatabase database;
  const auto params = database.params();
  std::string section = "[PGNOM]\nDriverID=PG\n";
  // The section must end up without a Password line, since a password in the file would win over
  // the one set below.
  for (const auto& [name, value] : params) section += name + "=" + value + "\n";
  Write(section);
  ScopedEnv env("INSIGNIAS_DB_PASSWORD", "not-checked-by-the-test-cluster");
  // LoadDefinition() without an argument takes its alias from this global.
  framework::gStAliasCnx = u"PGNOM";
  framework::SDatabase db;
  db.LoadDefinition();
  EXPECT_EQ(db.Params().Values(u"Password"), u"not-checked-by-the-test-cluster");
  EXPECT_EQ(db.ExecSQL(u"CREATE TABLE t (x INTEGER)"), 0);
  EXPECT_TRUE(db.Connected());
}

TEST_F(ConnectionDefinitions, MissingAliasOrDriverIsAnErrorThatNeverShowsThePassword) {
  Write("[NODRIVER]\nDatabase=x.db\nPassword=top-secret-1\n");
  framework::SDatabase db;
  // Gives the object a setting to lose: both failed loads below must leave this single line as it
  // is.
  db.Params().Add(u"DriverID=SQLITE");
  const std::string missing = What([&] { db.LoadDefinition(u"NOMINA"); });
  EXPECT_THAT(missing, HasSubstr("'NOMINA' not found"));
  EXPECT_THAT(missing, HasSubstr(file_.string()));
  // The section exists and holds a password, so this error is raised with the secret at hand,
  // which makes the check for its absence worth having.
  const std::string noDriver = What([&] { db.LoadDefinition(u"NODRIVER"); });
  EXPECT_THAT(noDriver, HasSubstr("has no DriverID"));
  EXPECT_THAT(noDriver, Not(HasSubstr("top-secret-1")));
  EXPECT_EQ(db.Params().Text(), u"DriverID=SQLITE\r\n") << "a failed load keeps the settings";
  EXPECT_THAT(What([&] { db.LoadDefinition(); }), HasSubstr("No connection alias"));
}

TEST_F(ConnectionDefinitions, DefaultFileIsUnderTheUsersDataFolder) {
  // Takes away the override made in SetUp, so the default path is used. Only the path is computed;
  // the file need not exist.
  ScopedEnv unset("INSIGNIAS_CONNECTIONS", nullptr);
  ScopedEnv data("XDG_DATA_HOME", folder_.c_str());
  EXPECT_EQ(framework::ConnectionDefinitionsFile(), folder_ / "insignias" / "connections.ini");
}
